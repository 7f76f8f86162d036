#!/usr/bin/env python3
"""The include-direction check catches an offence however it is spelled."""
import importlib.util
import json
import pathlib
import tempfile
import unittest

spec = importlib.util.spec_from_file_location(
    "include_direction", pathlib.Path(__file__).with_name("include_direction.py")
)
include_direction = importlib.util.module_from_spec(spec)
spec.loader.exec_module(include_direction)


def offences_of(files: dict[str, str]) -> list[str]:
    """The check's findings over a small tree made of `files` (path: text)."""
    with tempfile.TemporaryDirectory() as top:
        root = pathlib.Path(top)
        for path, text in files.items():
            (root / path).parent.mkdir(parents=True, exist_ok=True)
            (root / path).write_text(text)
        return list(include_direction.offences(root))


STAND_IN = {"src/platform/linux/proc_text.hpp": "#pragma once\n"}


def compiled_offences_of(files: dict[str, str], unity: bool = False) -> list[str]:
    """The preprocessor's findings over a small tree made of `files`, each
    source compiled on its own or, with `unity`, all of them in one unit."""
    with tempfile.TemporaryDirectory() as top:
        root = pathlib.Path(top)
        for path, text in files.items():
            (root / path).parent.mkdir(parents=True, exist_ok=True)
            (root / path).write_text(text)
        sources = [root / path for path in files if path.endswith(".cpp")]
        build = root / "build"
        if unity:
            unit = build / "CMakeFiles/qp_commands.dir/Unity/unity_0_cxx.cxx"
            unit.parent.mkdir(parents=True)
            unit.write_text("".join(f'#include "{source}"\n' for source in sources))
            units = [unit]
        else:
            build.mkdir()
            units = sources
        flags = f"-I{root}/src -I{root} -std=c++20"
        entries = [
            {
                "directory": str(build),
                "file": str(unit),
                "command": f"c++ {flags} -o unit.o -c {unit}",
            }
            for unit in units
        ]
        (build / "compile_commands.json").write_text(json.dumps(entries))
        return list(
            include_direction.compiled_offences(root, build / "compile_commands.json")
        )


HIDDEN_SPELLINGS = (
    '#define HEADER "platform/linux/proc_text.hpp"\n#include HEADER\n',
    '#include "platform/linux/\\\nproc_text.hpp"\n',
    "#define STAND_IN(name) <platform/linux/name.hpp>\n#include STAND_IN(proc_text)\n",
)


class Spellings(unittest.TestCase):
    def test_an_include_of_a_lower_folder_it_may_not_see_is_found_in_every_spelling(
        self,
    ):
        for spelling in (
            '#include "platform/linux/proc_text.hpp"',
            "#include <platform/linux/proc_text.hpp>",
            '#include "../platform/linux/proc_text.hpp"',
            '#  include  "../platform/./linux/proc_text.hpp"',
        ):
            with self.subTest(spelling=spelling):
                found = offences_of(
                    {**STAND_IN, "src/commands/memory.cpp": spelling + "\n"}
                )
                self.assertEqual(len(found), 1, found)
                self.assertIn("commands/ includes", found[0])

    def test_the_same_includes_are_allowed_where_the_layer_may_see_them(self):
        for including in (
            "src/platform/linux/other.cpp",
            "src/tools/tool.cpp",
            "src/main.cpp",
        ):
            with self.subTest(including=including):
                text = (
                    '#include "platform/linux/proc_text.hpp"\n'
                    "#include <platform/linux/proc_text.hpp>\n"
                )
                self.assertEqual(offences_of({**STAND_IN, including: text}), [])

    def test_a_header_beside_the_file_is_its_own_layer(self):
        files = {
            "src/commands/memory.hpp": "#pragma once\n",
            "src/commands/memory.cpp": '#include "memory.hpp"\n',
        }
        self.assertEqual(offences_of(files), [])

    def test_an_include_that_leaves_the_program_is_found(self):
        files = {
            "tests/doubles/fake.hpp": "#pragma once\n",
            "src/commands/memory.cpp": '#include "../../tests/doubles/fake.hpp"\n',
        }
        found = offences_of(files)
        self.assertEqual(len(found), 1, found)
        self.assertIn("not part of the program", found[0])

    def test_a_system_header_outside_its_folder_is_found(self):
        for header in (
            "<gtk/gtk.h>",
            "<pulse/pulseaudio.h>",
            "<dlfcn.h>",
            "<gio/gio.h>",
        ):
            with self.subTest(header=header):
                self.assertEqual(
                    len(offences_of({"src/lib/startup.cpp": f"#include {header}\n"})), 1
                )

    def test_kernel_paths_are_found_with_and_without_a_trailing_slash(self):
        for literal in (
            '"/proc/meminfo"',
            '"/proc"',
            '"/sys"',
            '"/sys/class/backlight"',
        ):
            with self.subTest(literal=literal):
                found = offences_of(
                    {"src/commands/memory.cpp": f"const char* where = {literal};\n"}
                )
                self.assertEqual(len(found), 1, found)
        lookalikes = 'const char* a = "/process"; auto b = "/system";\n'
        self.assertEqual(offences_of({"src/commands/memory.cpp": lookalikes}), [])
        self.assertEqual(
            offences_of(
                {"src/platform/linux/meminfo.cpp": 'const char* a = "/proc";\n'}
            ),
            [],
        )


class WhatTheCompilerReads(unittest.TestCase):
    def test_an_include_hidden_from_the_text_is_found_by_the_preprocessor(self):
        for unity in (False, True):
            for spelling in HIDDEN_SPELLINGS:
                with self.subTest(spelling=spelling, unity=unity):
                    files = {**STAND_IN, "src/commands/memory.cpp": spelling}
                    self.assertEqual(offences_of(files), [])
                    found = compiled_offences_of(files, unity)
                    self.assertEqual(len(found), 1, found)
                    self.assertIn(
                        "commands/ reads src/platform/linux/proc_text.hpp", found[0]
                    )

    def test_a_header_read_through_an_allowed_one_is_judged_by_the_including_layer(
        self,
    ):
        files = {
            **STAND_IN,
            "src/platform/memory.hpp": (
                '#pragma once\n#include "platform/linux/proc_text.hpp"\n'
            ),
            "src/commands/memory.cpp": '#include "platform/memory.hpp"\n',
        }
        found = compiled_offences_of(files)
        self.assertEqual(len(found), 1, found)
        self.assertIn("commands/ reads src/platform/linux/proc_text.hpp", found[0])

    def test_the_same_reads_are_allowed_where_the_layer_may_see_them(self):
        for spelling in HIDDEN_SPELLINGS:
            with self.subTest(spelling=spelling):
                files = {
                    **STAND_IN,
                    "src/platform/linux/meminfo.cpp": spelling,
                    "src/main.cpp": spelling,
                }
                self.assertEqual(compiled_offences_of(files), [])

    def test_a_source_the_preprocessor_cannot_read_is_reported(self):
        found = compiled_offences_of({"src/commands/memory.cpp": "#if\n"})
        self.assertEqual(len(found), 1, found)
        self.assertIn("the preprocessor failed", found[0])


if __name__ == "__main__":
    unittest.main()
