#!/usr/bin/python3
"""Prints a QSettings INI file as JSON, read with configparser:
{section: {key: value}}. Usage: read_settings.py FILE"""
import configparser
import json
import sys

parser = configparser.ConfigParser(interpolation=None)
parser.optionxform = str
parser.read(sys.argv[1], encoding="utf-8")
print(json.dumps({s: dict(parser.items(s)) for s in parser.sections()}))
