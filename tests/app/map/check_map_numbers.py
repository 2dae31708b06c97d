#!/usr/bin/python3
"""Number forms of the supply and light elements, read with xml.etree and re,
and the reader's rules for hand-written texts, read back through the probe."""
import json
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

probe = sys.argv[1]
HEX = re.compile(r"^[0-9A-F]+$")            # upper case, no prefix
DEC = re.compile(r"^-?(0|[1-9][0-9]*)$")    # no leading zeros or plus
FIXED6 = re.compile(r"^-?[0-9]+\.[0-9]{6}$")

with tempfile.TemporaryDirectory() as folder:
    path = os.path.join(folder, "numbers.xml")
    subprocess.run([probe, "elements", path], check=True)
    root = ET.parse(path).getroot()
    assert root.tag == "map"

    supply = root.find("c")
    assert HEX.match(supply.findtext("s")) and supply.findtext("s") == "A1B2C3"
    assert supply.findtext("sn") == "150001"
    flags = [p.findtext("pf") for p in supply.find("pl").findall("p")]
    assert flags == ["10", "27", "1"], flags  # decimal, post-sync value 4 cleared
    assert all(DEC.match(f) for f in flags)

    lights = {l.findtext("sn"): l for l in root.findall("l")}
    assert sorted(lights) == ["26", "27", "28"], sorted(lights)
    assert lights["26"].findtext("fc") == "-1"
    assert lights["27"].findtext("fc") == "FF"
    assert lights["28"].findtext("fc") == "0"
    assert lights["26"].findtext("x") == "1.234568"
    assert lights["27"].findtext("x") == "12.500000"
    for light in lights.values():
        assert HEX.match(light.findtext("s")) and HEX.match(light.findtext("c"))
        assert DEC.match(light.findtext("sn")) and DEC.match(light.findtext("ch"))
        for tag in ("x", "y", "z", "q0", "q1", "q2", "q3"):
            assert FIXED6.match(light.findtext(tag)), (tag, light.findtext(tag))
        assert light.find("additional_data") is not None

    # Hand-written texts of older and odd files.
    hand = os.path.join(folder, "hand.xml")
    with open(hand, "w") as out:
        out.write("""<map><version>2.3.1</version>
<c><t>2</t><s>c1</s><ip>300.1.1.1</ip><mac>aa-bb</mac><d>0</d><pl>
<p><pn>0</pn><pt>3</pt><pf>a</pf></p>
<p><pn>256</pn><pf>1f</pf></p>
<p><pn>300</pn><pf>10</pf></p></pl></c>
<c><t>2</t><s>c2</s><ip>fe80::1</ip><d>x</d></c>
<l><s>11</s><c>c1</c><sn>26</sn><fc>-1</fc><x>1,5</x><pn>258</pn><ch>x</ch></l>
</map>""")
    result = subprocess.run([probe, "read", hand], check=True, capture_output=True, text=True)
    model = json.loads(result.stdout)
    supplies = {s["uid"]: s for s in model["supplies"]}
    ports = supplies["c1"]["ports"]
    assert [p["number"] for p in ports] == [1, 1, 44], ports
    assert [p["flags"] for p in ports] == [10, 31, 10], ports
    assert ports[0]["type"] == 3 and ports[0]["startCode"] == 0xFFF0
    assert supplies["c1"]["ip"] == "10.0.0.0"
    assert supplies["c1"]["mac"] == "00:00:00:00:00:00"
    assert supplies["c1"]["dmxBufferSize"] == 1
    assert supplies["c2"]["ip"] == "fe80::1"
    assert supplies["c2"]["dmxBufferSize"] == 512
    (light,) = model["lights"]
    assert light["serial"] == "26" and light["fixtureCode"] == -1
    assert light["x"] == 0 and light["port"] == 2 and light["channel"] == 0
print("map number forms ok")
