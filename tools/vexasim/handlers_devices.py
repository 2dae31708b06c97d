"""Plugs the simulated device types (devices_*.py: supplies with the fixtures
behind their ports, Ethernet devices, RDM and RVR responders) into the
simulator's handler table."""

import glob
import importlib
import os

HERE = os.path.dirname(os.path.abspath(__file__))

for _path in sorted(glob.glob(os.path.join(HERE, "devices_*.py"))):
    importlib.import_module(os.path.splitext(os.path.basename(_path))[0])
