"""Pictures of a strlen_sweep JSON file (the modules under pictures/ draw them).

A grid's sweep: each routine's floor against text length, one line per
routine, one panel per start offset; the texts of up to 64 bytes in cost per
call and the longer ones in bytes per core cycle, each a picture of its own.
A workload run: each routine's cost per call and bytes per core cycle as
bars, independent calls beside chained ones, a row of panels per mix and
footprint. A comparison (strlen_sweep compare --format json, or a sweep with
--baseline): the ratio of the floors against text length, short and long
texts apart. A picture of more than four panels is split into several.

Run through scripts/plot, which installs matplotlib first:

    scripts/plot SWEEP.json [--output FILE.png|FILE.svg]

It names each file it wrote on standard output."""

import argparse
import os
import sys

from pictures import destination, sweep_file


def main(argv):
    parser = argparse.ArgumentParser(
        prog="plot", formatter_class=argparse.RawDescriptionHelpFormatter,
        description="""\
Draws a strlen_sweep JSON file as pictures 990 pixels wide:
  a grid's sweep  each routine's floor against text length, one panel per
                  start offset: texts of up to 64 bytes in cost per call,
                  the longer ones in bytes per core cycle
  a workload run  each routine's cost per call and bytes per core cycle,
                  independent calls beside chained ones, a row per mix and
                  footprint
  a comparison    (strlen_sweep compare --format json, or a sweep with
                  --baseline) the ratio of the floors against text length,
                  short texts and long ones apart

A picture of several parts goes to files named after the output:
  sweep.png       sweep-short.png and sweep-long.png; past four start
                  offsets, sweep-short-offsets-0-3.png,
                  sweep-short-offsets-4-7.png ... instead
  workloads.png   past two mixes and footprints, workloads-1-2.png,
                  workloads-3-4.png ...
Each file written is named on a line of standard output.""")
    parser.add_argument("sweep", help="a JSON file written by strlen_sweep --format json")
    parser.add_argument("--output", help="the picture: .png or .svg, or the name its parts "
                                         "are named after (default: the sweep's name with .png)")

    def fail(message):
        print(f"plot: {message}", file=sys.stderr)
        sys.exit(2)

    parser.error = fail
    arguments = parser.parse_args(argv)
    output = arguments.output or os.path.splitext(arguments.sweep)[0] + ".png"
    if destination.image_format(output) is None:
        fail(f"cannot tell the picture's format from '{output}': name it .png or .svg")
    # The whole input is read and checked before anything is created.
    try:
        picture = sweep_file.read_input(arguments.sweep)
    except sweep_file.SweepError as error:
        fail(str(error))
    from pictures import grid, ratios, style, workloads

    module = {sweep_file.Grid: grid, sweep_file.Workloads: workloads,
              sweep_file.Ratios: ratios}[type(picture)]
    parts = module.pictures(picture)
    # Every file is opened before any is drawn: a place that cannot be
    # written to stops the plot before it made anything.
    opened = []
    try:
        for path in destination.part_paths(output, [name for name, _ in parts]):
            opened.append(destination.Destination(path))
    except destination.DestinationError as error:
        for place in opened:
            place.discard()
        fail(str(error))
    try:
        for place, (_, draw) in zip(opened, parts):
            figure = draw()
            place.save(figure)
            style.close(figure)
            print(place.path)
    except destination.DestinationError as error:
        print(f"plot: {error}", file=sys.stderr)
        return 1
    finally:
        for place in opened:
            place.discard()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
