"""Pictures of a strlen_sweep JSON file, drawn by the modules in pictures/.

A grid's sweep: cost per call and bytes per core cycle against text length,
one line per routine, one panel per start offset; where a cell's forks
settled at several costs (its states), a dot at each cost beside the cost
line, sized by how many forks found it. A workload run: bytes per core cycle
of each routine, independent calls beside chained ones, one panel per mix
and footprint; where a cell has several states, a tick across its bar at
each, as long as the share of the forks that found it. A comparison
(strlen_sweep compare --format json, or a sweep with --baseline): the ratio
of the floors against text length, one line per routine, one panel per start
offset, 1 marked, unsure cells hollow. Every panel labels its axes in plain
numbers (0.8, 1, 1.25, 4096), chosen for the range it shows. In an SVG
picture each line and bar has an id that says what it shows and where: a
line "cost/_strlen/offset:1", "bytes-per-cycle/_strlen/offset:1" or
"ratio/_strlen/offset:1", a bar "bytes-per-cycle/" and its cell's name; the
states of a line "states/_strlen/offset:1", of a bar "states/" and its
cell's name.

Run through scripts/plot, which installs matplotlib first:

    scripts/plot SWEEP.json [--output FILE.png|FILE.svg]
"""

import argparse
import os
import sys

from pictures import destination, sweep_file


def main(argv):
    parser = argparse.ArgumentParser(
        prog="plot",
        description="Draws a strlen_sweep JSON file: for a grid, cost per call and bytes per "
                    "core cycle against text length, one line per routine, one panel per start "
                    "offset, a dot at each cost a cell's forks settled at where there are "
                    "several; for workloads, each routine's bytes per core cycle, independent "
                    "calls beside chained ones, one panel per mix and footprint, a tick at each "
                    "such cost; for a comparison (strlen_sweep compare --format json, or a "
                    "sweep with --baseline), the ratio of the floors against text length.")
    parser.add_argument("sweep", help="a JSON file written by strlen_sweep --format json")
    parser.add_argument("--output", help="the picture: .png or .svg "
                                         "(default: the sweep's name with .png)")

    def fail(message):
        print(f"plot: {message}", file=sys.stderr)
        sys.exit(2)

    parser.error = fail
    arguments = parser.parse_args(argv)
    output = arguments.output or os.path.splitext(arguments.sweep)[0] + ".png"
    image_format = destination.FORMATS.get(os.path.splitext(output)[1].lower())
    if image_format is None:
        fail(f"cannot tell the picture's format from '{output}': name it .png or .svg")
    # The whole input is read and checked before anything is created.
    try:
        picture = sweep_file.read_input(arguments.sweep)
    except sweep_file.SweepError as error:
        fail(str(error))
    from pictures import grid, ratios, workloads

    try:
        place = destination.Destination(output)
    except destination.DestinationError as error:
        fail(str(error))
    try:
        if picture[0] == "ratios":
            figure = ratios.draw_ratios(*picture[1:])
        elif picture[0] == "grid":
            figure = grid.draw_grid(*picture[1:])
        else:
            figure = workloads.draw_workloads(*picture[1:])
        place.save(figure, image_format)
    except destination.DestinationError as error:
        print(f"plot: {error}", file=sys.stderr)
        return 1
    finally:
        place.discard()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
