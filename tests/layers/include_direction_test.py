#!/usr/bin/env python3
"""The include-direction check catches an offence however it is spelled."""
import importlib.util
import pathlib
import tempfile
import unittest

spec = importlib.util.spec_from_file_location(
    "include_direction", pathlib.Path(__file__).with_name("include_direction.py"))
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


class Spellings(unittest.TestCase):
    def test_an_include_of_a_lower_folder_it_may_not_see_is_found_in_every_spelling(self):
        for spelling in (
            '#include "platform/linux/proc_text.hpp"',
            "#include <platform/linux/proc_text.hpp>",
            '#include "../platform/linux/proc_text.hpp"',
            '#  include  "../platform/./linux/proc_text.hpp"',
        ):
            with self.subTest(spelling=spelling):
                found = offences_of({**STAND_IN, "src/commands/memory.cpp": spelling + "\n"})
                self.assertEqual(len(found), 1, found)
                self.assertIn("commands/ includes", found[0])

    def test_the_same_includes_are_allowed_where_the_layer_may_see_them(self):
        for including in ("src/platform/linux/other.cpp", "src/tools/tool.cpp", "src/main.cpp"):
            with self.subTest(including=including):
                text = '#include "platform/linux/proc_text.hpp"\n#include <platform/linux/proc_text.hpp>\n'
                self.assertEqual(offences_of({**STAND_IN, including: text}), [])

    def test_a_header_beside_the_file_is_its_own_layer(self):
        files = {"src/commands/memory.hpp": "#pragma once\n", "src/commands/memory.cpp": '#include "memory.hpp"\n'}
        self.assertEqual(offences_of(files), [])

    def test_an_include_that_leaves_the_program_is_found(self):
        files = {"tests/doubles/fake.hpp": "#pragma once\n",
                 "src/commands/memory.cpp": '#include "../../tests/doubles/fake.hpp"\n'}
        found = offences_of(files)
        self.assertEqual(len(found), 1, found)
        self.assertIn("not part of the program", found[0])

    def test_a_system_header_outside_its_folder_is_found(self):
        for header in ("<gtk/gtk.h>", "<pulse/pulseaudio.h>", "<dlfcn.h>", "<gio/gio.h>"):
            with self.subTest(header=header):
                self.assertEqual(len(offences_of({"src/lib/startup.cpp": f"#include {header}\n"})), 1)

    def test_kernel_paths_are_found_with_and_without_a_trailing_slash(self):
        for literal in ('"/proc/meminfo"', '"/proc"', '"/sys"', '"/sys/class/backlight"'):
            with self.subTest(literal=literal):
                found = offences_of({"src/commands/memory.cpp": f"const char* where = {literal};\n"})
                self.assertEqual(len(found), 1, found)
        self.assertEqual(offences_of({"src/commands/memory.cpp": 'const char* a = "/process"; auto b = "/system";\n'}), [])
        self.assertEqual(offences_of({"src/platform/linux/meminfo.cpp": 'const char* a = "/proc";\n'}), [])


if __name__ == "__main__":
    unittest.main()
