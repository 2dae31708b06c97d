#!/usr/bin/env python3
"""Checks that #include lines point one way: dictionary <- protocol <- network
<- access <- firmware inside devicelib/, the library includes nothing from
cli/ or app/, and app/ includes nothing from cli/. Inside app/ the folders
follow APP_LAYERS (a folder includes and links only itself and the folders
before it), the models and the task layer include and link no widget
library, and a folder keeps off the lower folders NOT_BELOW names for it.
Exits 1 on a violation."""
import glob
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
LAYERS = ["dictionary", "protocol", "network", "access", "firmware"]
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')
SOURCES = (".h", ".hpp", ".cpp", ".cc")
# The desktop folders, lowest first (app/CMakeLists.txt adds them in this order).
APP_LAYERS = ["color", "map", "effects", "colorpicker", "usb", "services", "tasks", "keypad",
              "mapbuilder", "devicetree", "addressing", "settings", "pages", "shell"]
# Models: no widget code.
MODELS = {"color", "map", "effects"}
# Other folders without widget code (and without a widget library).
NO_WIDGETS = MODELS | {"usb", "tasks"}
# Lower folders a folder still keeps off: the Address page needs the map
# model, not the map builder with the keypad and colour-picker widgets.
NOT_BELOW = {"addressing": {"mapbuilder", "keypad", "colorpicker", "tasks"}}
LINK = re.compile(r"\bapp_([a-z]+)\b")


def widget_headers():
    """Class headers of QtWidgets (from the installed Qt, else a short list)."""
    names = set()
    for folder in glob.glob("/usr/include/*/qt6/QtWidgets") + glob.glob("/usr/include/qt6/QtWidgets"):
        names |= {p.name for p in pathlib.Path(folder).iterdir() if p.name.startswith("Q")}
    return names or {"QWidget", "QApplication", "QDialog", "QLabel", "QMessageBox", "QStyle",
                     "QAbstractButton", "QPushButton", "QLayout", "QGraphicsScene", "QGraphicsView"}


def names_in(folder):
    return {p.name for p in (ROOT / folder).rglob("*") if p.suffix in SOURCES} if (ROOT / folder).is_dir() else set()


def main():
    cli_names = names_in("cli")
    app_names = names_in("app")
    layer_names = {layer: names_in(f"devicelib/{layer}") for layer in LAYERS}
    problems = []

    def owner_layer(include, here):
        """The layer an include resolves to, or None for Qt and system headers."""
        head, _, tail = include.partition("/")
        if tail and head in LAYERS:
            return head
        if not tail:
            if include in layer_names.get(here, set()):
                return here
            for layer, names in layer_names.items():
                if include in names:
                    return layer
        return None

    for path in sorted((ROOT / "devicelib").rglob("*")):
        if path.suffix not in SOURCES:
            continue
        here = path.relative_to(ROOT / "devicelib").parts[0]
        if here not in LAYERS:
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            include = m.group(1)
            where = f"{path.relative_to(ROOT)}:{number}: {include}"
            if include.startswith(("cli/", "app/")) or (("/" not in include) and
                                                         include in (cli_names | app_names) and
                                                         owner_layer(include, here) is None):
                problems.append(f"{where} (the library includes the programs)")
                continue
            layer = owner_layer(include, here)
            if layer and LAYERS.index(layer) > LAYERS.index(here):
                problems.append(f"{where} ({here} includes the higher layer {layer})")

    for path in sorted((ROOT / "app").rglob("*")) if (ROOT / "app").is_dir() else []:
        if path.suffix not in SOURCES:
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            include = m.group(1)
            base = include.rsplit("/", 1)[-1]
            if include.startswith("cli/") or (base in cli_names and base not in app_names
                                              and not any(base in n for n in layer_names.values())):
                problems.append(f"{path.relative_to(ROOT)}:{number}: {include} (app includes cli)")

    problems += app_layer_problems()

    for p in problems:
        print(p)
    print(f"layer check: {len(problems)} problem(s)")
    return 1 if problems else 0


def app_layer_problems():
    app = ROOT / "app"
    if not app.is_dir():
        return []
    problems = []
    folders = sorted(p.name for p in app.iterdir() if p.is_dir() and (p / "CMakeLists.txt").exists())
    for folder in folders:
        if folder not in APP_LAYERS:
            problems.append(f"app/{folder} (not in the layer order APP_LAYERS of scripts/check-layers.py)")
    owners = {}
    for folder in APP_LAYERS:
        for name in names_in(f"app/{folder}"):
            owners.setdefault(name, []).append(folder)
    widgets = widget_headers()
    for folder in APP_LAYERS:
        here = APP_LAYERS.index(folder)
        for path in sorted((app / folder).rglob("*")) if (app / folder).is_dir() else []:
            if path.suffix not in SOURCES:
                continue
            own = {p.name for p in path.parent.iterdir()}
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                include = m.group(1)
                where = f"{path.relative_to(ROOT)}:{number}: {include}"
                head, _, tail = include.partition("/")
                base = include.rsplit("/", 1)[-1]
                if folder in NO_WIDGETS and (head == "QtWidgets" or (not tail and include in widgets)):
                    problems.append(f"{where} (app/{folder} includes a widget header)")
                    continue
                if head == "app" and tail:
                    targets = [tail.split("/", 1)[0]]
                elif base in own:
                    continue
                else:
                    targets = owners.get(base, [])
                if targets and all(t in APP_LAYERS and APP_LAYERS.index(t) > here for t in targets):
                    problems.append(f"{where} (app/{folder} includes the higher folder app/{targets[0]})")
                elif targets and all(t in NOT_BELOW.get(folder, ()) for t in targets):
                    problems.append(f"{where} (app/{folder} keeps off app/{targets[0]})")
        cmake = app / folder / "CMakeLists.txt"
        if cmake.exists():
            for number, line in enumerate(cmake.read_text(errors="replace").splitlines(), 1):
                code = line.split("#", 1)[0]
                if "target_link_libraries" not in code and not code.startswith((" ", "\t")):
                    continue
                where = f"{cmake.relative_to(ROOT)}:{number}"
                if folder in NO_WIDGETS and "Qt6::Widgets" in code:
                    problems.append(f"{where}: Qt6::Widgets (app/{folder} links a widget library)")
                for target in LINK.findall(code):
                    if target in APP_LAYERS and APP_LAYERS.index(target) > here:
                        problems.append(f"{where}: app_{target} (app/{folder} links the higher folder app/{target})")
                    elif target in NOT_BELOW.get(folder, ()):
                        problems.append(f"{where}: app_{target} (app/{folder} keeps off app/{target})")
                    elif folder in MODELS and target in APP_LAYERS and target not in MODELS:
                        problems.append(f"{where}: app_{target} (the model app/{folder} links a widget library)")
    return problems


if __name__ == "__main__":
    sys.exit(main())
