#!/usr/bin/env python3
"""Checks that #include lines point one way: dictionary <- protocol <- network
<- access <- firmware inside devicelib/, the library includes nothing from
cli/ or app/, and app/ includes nothing from cli/. Exits 1 on a violation."""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
LAYERS = ["dictionary", "protocol", "network", "access", "firmware"]
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')
SOURCES = (".h", ".hpp", ".cpp", ".cc")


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

    for p in problems:
        print(p)
    print(f"layer check: {len(problems)} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
