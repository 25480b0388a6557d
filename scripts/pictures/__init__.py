"""The pictures scripts/plot draws from a strlen_sweep JSON file.

sweep_file reads and checks the file whole; style holds what every picture
shares (the routines' colours, line styles and marks, the axes' words and
ticks, the layout of title, panels and legend); destination writes a
picture where --output points. grid, workloads and ratios each draw one
kind of picture."""
