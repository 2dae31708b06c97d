#!/usr/bin/env python3
"""Checks that #include lines point one way: dictionary <- protocol <- network
<- access <- firmware inside devicelib/, the library includes nothing from
cli/ or app/, and app/ includes nothing from cli/. Inside app/ the folders
follow APP_LAYERS (a folder includes and links only itself and the folders
before it), the models, the task layer, the map builder and the widget-free
libraries of the SPLIT folders include and link no widget library and include
no widget code, and a folder keeps off the lower folders NOT_BELOW names for
it. Exits 1 on a violation."""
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
NO_WIDGETS = MODELS | {"usb", "tasks", "mapbuilder"}
# The keypad's editors: the classes app/keypad/CMakeLists.txt lists in
# keypad_editor_classes, read from there.
def keypad_editors():
    text = (ROOT / "app" / "keypad" / "CMakeLists.txt").read_text(encoding="utf-8")
    found = re.search(r"set\(\s*keypad_editor_classes\s+([^)]*)\)", text)
    if not found:
        sys.exit("check-layers: app/keypad/CMakeLists.txt lists no keypad_editor_classes")
    return set(found.group(1).split())


KEYPAD_EDITORS = keypad_editors()
# Folders that build a widget-free library beside their widget library: its
# target and which classes (file stems) it holds, as the folder's
# CMakeLists.txt splits them.
SPLIT = {
    "services": ("app_services_notice", lambda stem: stem == "NoticeBox"),
    "keypad": ("app_keypad_model", lambda stem: stem not in KEYPAD_EDITORS),
}
# Lower folders a folder still keeps off: the Address page needs the map
# model, not the map builder with the keypad and colour-picker widgets.
NOT_BELOW = {"addressing": {"mapbuilder", "keypad", "colorpicker", "tasks"}}
LINK = re.compile(r"\b(app_([a-z]+)(?:_[a-z]+)*)\b")
STATEMENT = re.compile(r"^\s*([A-Za-z_]+)\s*\(\s*([^\s)]*)")


def widget_free(folder, stem):
    """Whether the source stem of app/folder belongs to a widget-free library."""
    if folder in NO_WIDGETS:
        return True
    return folder in SPLIT and SPLIT[folder][1](stem)


def widget_free_target(name, folder):
    """Whether the library app_... of app/folder links no widget library."""
    if folder in SPLIT:
        return name == SPLIT[folder][0]
    return folder in NO_WIDGETS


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
            free = widget_free(folder, path.stem)
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                include = m.group(1)
                where = f"{path.relative_to(ROOT)}:{number}: {include}"
                head, _, tail = include.partition("/")
                base = include.rsplit("/", 1)[-1]
                if free and (head == "QtWidgets" or (not tail and include in widgets)):
                    who = f"app/{folder}" if folder in NO_WIDGETS else f"the widget-free code of app/{folder}"
                    problems.append(f"{where} ({who} includes a widget header)")
                    continue
                stem = base.rsplit(".", 1)[0]
                if head == "app" and tail:
                    targets = [tail.split("/", 1)[0]]
                elif base in own:
                    if free and not widget_free(folder, stem):
                        problems.append(f"{where} (the widget-free code of app/{folder} includes its widget code)")
                    continue
                else:
                    targets = owners.get(base, [])
                if free and targets and not any(widget_free(t, stem) for t in targets):
                    problems.append(f"{where} (widget-free app/{folder} includes the widget code of app/{targets[0]})")
                    continue
                if targets and all(t in APP_LAYERS and APP_LAYERS.index(t) > here for t in targets):
                    problems.append(f"{where} (app/{folder} includes the higher folder app/{targets[0]})")
                elif targets and all(t in NOT_BELOW.get(folder, ()) for t in targets):
                    problems.append(f"{where} (app/{folder} keeps off app/{targets[0]})")
        cmake = app / folder / "CMakeLists.txt"
        if cmake.exists():
            linking = None  # the target of the target_link_libraries statement a line is in
            for number, line in enumerate(cmake.read_text(errors="replace").splitlines(), 1):
                code = line.split("#", 1)[0]
                statement = STATEMENT.match(code)
                if statement:
                    linking = statement.group(2) if statement.group(1) == "target_link_libraries" else None
                elif code and not code.startswith((" ", "\t")):
                    linking = None
                if linking and folder in SPLIT and linking == SPLIT[folder][0]:
                    where = f"{cmake.relative_to(ROOT)}:{number}"
                    if "Qt6::Widgets" in code:
                        problems.append(f"{where}: Qt6::Widgets ({linking} links a widget library)")
                    for name, target in LINK.findall(code):
                        if name != linking and target in APP_LAYERS and not widget_free_target(name, target):
                            problems.append(f"{where}: {name} ({linking} links a widget library)")
                if "target_link_libraries" not in code and not code.startswith((" ", "\t")):
                    continue
                where = f"{cmake.relative_to(ROOT)}:{number}"
                if folder in NO_WIDGETS and "Qt6::Widgets" in code:
                    problems.append(f"{where}: Qt6::Widgets (app/{folder} links a widget library)")
                for name, target in LINK.findall(code):
                    if target in APP_LAYERS and APP_LAYERS.index(target) > here:
                        problems.append(f"{where}: app_{target} (app/{folder} links the higher folder app/{target})")
                    elif target in NOT_BELOW.get(folder, ()):
                        problems.append(f"{where}: app_{target} (app/{folder} keeps off app/{target})")
                    elif folder in MODELS and target in APP_LAYERS and target not in MODELS:
                        problems.append(f"{where}: app_{target} (the model app/{folder} links a widget library)")
                    elif (folder in NO_WIDGETS and target in APP_LAYERS
                          and not widget_free_target(name, target)):
                        problems.append(f"{where}: {name} (app/{folder} links a widget library)")
    return problems


if __name__ == "__main__":
    sys.exit(main())
