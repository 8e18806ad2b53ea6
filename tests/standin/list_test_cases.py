"""Prints the test classes of this folder's test_*.py files, one unittest
name (module.Class) a line, so that CTest can run each class as a test of
its own and so in parallel.  A module that does not import is printed as a
whole: running it then shows the import error as a failing test.
"""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))


def leaves(suite):
    for item in suite:
        if isinstance(item, unittest.TestSuite):
            yield from leaves(item)
        else:
            yield item


def main():
    sys.path.insert(0, HERE)
    suite = unittest.TestLoader().discover(HERE, pattern="test_*.py", top_level_dir=HERE)
    names = []
    for test in leaves(suite):
        if type(test).__name__ == "_FailedTest":
            # The failed test is named after the module that failed to import.
            name = test.id().rsplit(".", 1)[-1]
        else:
            name = "{}.{}".format(type(test).__module__, type(test).__qualname__)
        if name not in names:
            names.append(name)
    print("\n".join(names))


if __name__ == "__main__":
    main()
