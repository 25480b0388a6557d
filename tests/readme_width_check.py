"""Checks that every sample a user reads fits a terminal of 100 columns:

    readme_width_check.py README_MD

Every line of an indented block of README_MD (the commands and their
output) is at most 100 characters long, the four spaces that make it a
block not counted. Prints each longer line with its
number and exits 1, or exits 0."""

import sys

WIDTH = 100


def main():
    faults = []
    with open(sys.argv[1], encoding="utf-8") as readme:
        for number, line in enumerate(readme, 1):
            line = line.rstrip("\n")
            if line.startswith("    ") and len(line) - 4 > WIDTH:
                faults.append(f"{sys.argv[1]}:{number}: {len(line) - 4} characters: {line}")
    print("\n".join(faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
