"""Where a picture is written: the rules of --output, as the sweep's.

A regular file, or a new one, is replaced whole through a temporary file
beside it and keeps its permissions; a device or FIFO is written in place; a
symbolic link is followed; a folder is refused. A picture of several parts
writes each to a file named after the output: sweep.png becomes
sweep-short.png and sweep-long.png."""

import os
import stat
import tempfile

FORMATS = {".png": "png", ".svg": "svg"}
# The resolution of a PNG picture: a figure 9 inches wide is 990 pixels.
DOTS_PER_INCH = 110


class DestinationError(Exception):
    """A place the picture cannot be written to."""


def image_format(path):
    """The format of the picture `path` names, or None for a name that is
    neither .png nor .svg."""
    return FORMATS.get(os.path.splitext(path)[1].lower())


def part_paths(output, parts):
    """The file of each of the picture's parts, named by `parts`: the output
    itself for a picture of one part, else the output's name and the part's
    (sweep.png: sweep-short.png, sweep-long.png). Several parts cannot share
    a device or FIFO: that is refused."""
    if len(parts) == 1:
        return [output]
    try:
        status = os.stat(output)
    except OSError:
        status = None
    if status is not None and not stat.S_ISREG(status.st_mode) \
            and not stat.S_ISDIR(status.st_mode):
        raise DestinationError(f"cannot write {len(parts)} pictures to '{output}', which is no "
                               f"regular file: name a file, after which each is named")
    stem, extension = os.path.splitext(output)
    return [f"{stem}-{part}{extension}" for part in parts]


class Destination:
    """Where one picture goes, opened before anything is drawn: a device or
    FIFO written in place, or a temporary file beside the target (the end of
    any symbolic links) that takes the target's place whole, with its
    permissions."""

    def __init__(self, path):
        self.path = path
        self.target = os.path.realpath(path)
        self.temporary = None
        try:
            status = os.stat(self.target)
        except FileNotFoundError:
            status = None
        except OSError as error:
            raise DestinationError(f"cannot write '{path}': {error.strerror}") from None
        if status is not None and stat.S_ISDIR(status.st_mode):
            raise DestinationError(f"cannot write '{path}': it is a folder")
        try:
            if status is not None and not stat.S_ISREG(status.st_mode):
                # Written in place: nothing is created, truncated or renamed.
                self.file = os.fdopen(os.open(self.target, os.O_WRONLY | os.O_NOCTTY), "wb")
                return
            handle, self.temporary = tempfile.mkstemp(dir=os.path.dirname(self.target),
                                                      prefix=os.path.basename(self.target) + ".",
                                                      suffix=".partial")
        except OSError as error:
            raise DestinationError(f"cannot write '{path}': {error.strerror}") from None
        if status is not None:
            # Keeping the owner needs privilege, the group only membership.
            for owner, group in ((status.st_uid, status.st_gid), (-1, status.st_gid)):
                try:
                    os.fchown(handle, owner, group)
                    break
                except OSError:
                    pass
            os.fchmod(handle, stat.S_IMODE(status.st_mode))
        else:
            umask = os.umask(0)
            os.umask(umask)
            os.fchmod(handle, 0o666 & ~umask)
        self.file = os.fdopen(handle, "wb")

    def save(self, figure):
        try:
            with self.file:
                figure.savefig(self.file, format=image_format(self.path), dpi=DOTS_PER_INCH)
            if self.temporary is not None:
                os.replace(self.temporary, self.target)
                self.temporary = None
        except OSError as error:
            raise DestinationError(f"cannot write '{self.path}': {error.strerror}") from None

    def discard(self):
        """Closes the file and removes the temporary one, if still there."""
        self.file.close()
        if self.temporary is not None and os.path.exists(self.temporary):
            os.remove(self.temporary)
        self.temporary = None
