"""Where a grid file comes from, as read_table and the xarray backend take it: a path, an fsspec URL or
OpenFile, bytes or a binary file object, turned into what the reader takes: a name, and the bytes of a
file that is no file of the file system.

This module imports neither xarray nor dask (read_table uses it in processes that never load them), and
fsspec only for a URL.

A source given by its bytes is read once, whole, through the same limit as a file on disk: a source that
says how long it is (a file's size, a Content-Length) is refused from that before any byte is read, and a
stream is read no further than one byte past the limit. Its name (shown in messages, and read for the
product and the date as a file's name is) is the object's own: an fsspec file's URL, a file object's
name, or that of the file a decompressing object (gzip.open, fsspec's compression=) reads from, without
the compression's suffix (".gz"); `filename=` gives one where the object has none. Bytes that are still
compressed are refused saying how to open them.
"""
import bz2
import errno
import lzma
import os
import stat
import zlib

from . import _varnolt

# The most bytes a grid file is read at, as the reader's own limit for files on disk.
MAX_INPUT_BYTES = _varnolt.MAX_INPUT_BYTES

# How much of a stream of unknown length is read at a time.
_STREAM_BLOCK = 1 << 20

# The compressed formats recognised by their first bytes: (magic, what the data is, the suffix of such a
# file, how to open a path, a URL, a file object and bytes of it decompressed). bzip2 is recognised by its
# first block's magic after the "BZh" and level digit.
_COMPRESSED = (
    (b"\x1f\x8b", "gzip-compressed data", ".gz",
     ('gzip.open(path)', 'fsspec.open(url, compression="gzip")', 'gzip.open(file)', 'gzip.decompress(data)')),
    (b"\xfd7zXZ\x00", "xz-compressed data", ".xz",
     ('lzma.open(path)', 'fsspec.open(url, compression="xz")', 'lzma.open(file)', 'lzma.decompress(data)')),
    (b"PK\x03\x04", "a zip archive", ".zip",
     ('zipfile.ZipFile(path).open(member)', 'fsspec.open("zip://" + member + "::" + url)',
      'zipfile.ZipFile(file).open(member)', 'zipfile.ZipFile(io.BytesIO(data)).open(member)')),
    (b"PK\x05\x06", "an empty zip archive", ".zip", None),
)
_BZIP2_BLOCK = b"\x31\x41\x59\x26\x53\x59"
_BZIP2_HOW = ('bz2.open(path)', 'fsspec.open(url, compression="bz2")', 'bz2.open(file)', 'bz2.decompress(data)')

# The suffixes a decompressing object's name loses: the bytes it gives are those of the file without it.
_COMPRESSION_SUFFIXES = (".gz", ".bz2", ".xz")

# The ways a source is given, in the order of the openers above.
PATH, URL, FILE, BYTES = range(4)


def _compression_of(head):
    """(what the data is, how to open it by way of giving) when `head`, a file's first bytes, is that of
    a compressed format; None for anything else."""
    head = bytes(head[:10])
    if head[:3] == b"BZh" and head[3:4].isdigit() and head[4:10] == _BZIP2_BLOCK:
        return "bzip2-compressed data", _BZIP2_HOW
    for magic, what, _, how in _COMPRESSED:
        if head.startswith(magic):
            return what, how
    return None


def refuse_compressed(name, head, way):
    """Raises FileError when `head`, the first bytes of the source `name` given by `way`, shows a compressed
    format, saying which and how to open the source decompressed; returns otherwise."""
    found = _compression_of(head)
    if found is None:
        return
    what, how = found
    said = f"'{name}': it holds {what}, not the text of a grid"
    if how is not None:
        said += f"; give it decompressed, as {how[way]} gives it"
    raise _varnolt.FileError(said)


def refuse_compressed_files(names, contents):
    """After the reader refused one of these sources: raises the clearer FileError of refuse_compressed
    for the first that is compressed (a file on disk is looked at only now, so that reading costs
    nothing more); returns when none is."""
    for name, data in zip(names, contents):
        if data is not None:
            continue  # looked at when it was read
        try:
            with open(name, "rb") as file:
                head = file.read(16)
        except OSError:
            continue
        refuse_compressed(name, head, PATH)


def _too_large(name):
    return _varnolt.FileError(f"'{name}': it is {_varnolt.INPUT_TOO_LARGE}")


def _is_url(text):
    return "://" in text and not os.path.exists(text)


def _without_compression_suffix(name):
    lowered = name.lower()
    for suffix in _COMPRESSION_SUFFIXES:
        if lowered.endswith(suffix) and len(name) > len(suffix):
            return name[: -len(suffix)]
    return name


def _fsspec_name(fs, path):
    return fs.unstrip_protocol(path) if hasattr(fs, "unstrip_protocol") else path


def _object_name(stream, depth=0):
    """The name a file object goes by, or None: an fsspec file's URL, its name, or the name of the file a
    decompressing object (gzip, bz2, lzma) reads from."""
    path, fs = getattr(stream, "path", None), getattr(stream, "fs", None)
    if isinstance(path, str) and path:
        return _fsspec_name(fs, path) if fs is not None else path
    name = getattr(stream, "name", None)
    if isinstance(name, bytes):
        name = os.fsdecode(name)
    if isinstance(name, str) and name:
        return name
    # gzip.GzipFile keeps the file it reads as fileobj, bz2.BZ2File and lzma.LZMAFile as _fp.
    for inner in ("fileobj", "_fp"):
        wrapped = getattr(stream, inner, None)
        if wrapped is not None and wrapped is not stream and depth < 4:
            name = _object_name(wrapped, depth + 1)
            if name:
                return name
    return None


def _length_left(stream):
    """How many bytes the stream holds from where it stands, where it says so without being read (a file
    of the file system, an in-memory file, an fsspec file of known size, an HTTP body with a
    Content-Length); None where it does not."""
    try:
        at = stream.tell()
    except (OSError, ValueError, AttributeError):
        at = None
    size = getattr(stream, "size", None)
    if isinstance(size, int) and not isinstance(size, bool) and at is not None:
        return max(size - at, 0)
    if hasattr(stream, "getbuffer") and at is not None:
        try:
            with stream.getbuffer() as view:
                return max(view.nbytes - at, 0)
        except (OSError, ValueError, BufferError, TypeError):
            pass
    response = getattr(stream, "r", None)  # fsspec's streamed HTTP file: the response of its request
    length = getattr(response, "content_length", None)
    if isinstance(length, int) and at == 0:
        return length
    try:
        info = os.fstat(stream.fileno())
    except (OSError, ValueError, AttributeError, TypeError):
        return None
    if stat.S_ISREG(info.st_mode) and at is not None:
        return max(info.st_size - at, 0)
    return None


def _rewound(stream):
    """Puts the stream at its start where it is not there and can be put there; a stream that cannot go
    back (a pipe, a streamed HTTP body, which may say seekable all the same) is read on from where it
    stands."""
    try:
        if stream.tell() == 0:
            return
    except (OSError, ValueError, AttributeError):
        pass
    try:
        if getattr(stream, "seekable", lambda: True)():
            stream.seek(0)
    except (OSError, ValueError):
        pass


def read_limited(stream, name):
    """The bytes of a binary stream from its start (or from where it stands, where it cannot go back),
    refused past MAX_INPUT_BYTES: from its known length before a byte is read, else once one byte past
    the limit has been read (its reads gathered in one growing buffer, which only a stream that is not
    refused is copied out of)."""
    limit = MAX_INPUT_BYTES
    _rewound(stream)
    known = _length_left(stream)
    if known is not None and known > limit:
        raise _too_large(name)
    data = stream.read(known + 1 if known is not None else min(_STREAM_BLOCK, limit + 1))
    if isinstance(data, str):
        raise TypeError(f"'{name}': a grid file object must be opened in binary mode ('rb')")
    if data is None:
        raise BlockingIOError(errno.EAGAIN, f"'{name}': a grid file object must not be non-blocking")
    # Read on to the end: a stream gives what it has at each read, and a length may be wrong.
    while data:
        if len(data) > limit:
            raise _too_large(name)
        more = stream.read(min(_STREAM_BLOCK, limit + 1 - len(data)))
        if not more:
            break
        if not isinstance(data, bytearray):
            data = bytearray(data)
        data += more
    return data if isinstance(data, bytes) else bytes(data)


def _given(name, data, filename, way):
    """A source given by its bytes, named: `filename` where given, else its own name without a
    compression suffix when its bytes are no longer compressed."""
    refuse_compressed(name, data, way)
    if filename is not None:
        return filename, data
    return _without_compression_suffix(name), data


def source_of(item, number=None, filename=None):
    """A grid file as the reader takes it: (name, None) for a file of the file system, (name, bytes) for
    one given by its contents (bytes, a binary file object, an fsspec OpenFile or URL). `number` tells
    apart the unnamed ones of a list; `filename` names one given by its contents (and, as a file's name
    does, may say its product and date)."""
    if filename is not None:
        filename = os.fsdecode(os.fspath(filename))
    unnamed = "<bytes>" if number is None else f"<bytes #{number}>"
    if isinstance(item, (bytes, bytearray, memoryview)):
        if (item.nbytes if isinstance(item, memoryview) else len(item)) > MAX_INPUT_BYTES:
            raise _too_large(filename or unnamed)
        if not isinstance(item, bytes):
            item = bytes(item)  # the reader takes bytes
        name = filename or unnamed
        refuse_compressed(name, item, BYTES)
        return name, item
    if isinstance(item, (str, os.PathLike)):
        path = os.fspath(item)
        if isinstance(path, bytes):
            path = os.fsdecode(path)
        if _is_url(path):
            import fsspec  # a URL needs fsspec

            with fsspec.open(path, "rb") as stream:
                return _given(path, read_limited(stream, path), filename, URL)
        if filename is not None:
            raise ValueError(f"filename= names a file given by its bytes, a file object or a URL, "
                             f"not the file '{path}', which its path names")
        info = os.stat(path)  # FileNotFoundError, PermissionError as for any file
        if stat.S_ISDIR(info.st_mode):
            raise IsADirectoryError(errno.EISDIR, os.strerror(errno.EISDIR), path)
        return path, None
    if hasattr(item, "fs") and hasattr(item, "open") and not hasattr(item, "read"):
        # An fsspec OpenFile, not yet opened (with its compression, if any, unpacked as it is read).
        name = _fsspec_name(item.fs, item.path)
        with item as stream:
            return _given(name, read_limited(stream, name), filename, URL)
    if hasattr(item, "read"):
        name = _object_name(item) or filename or unnamed
        return _given(name, read_limited(item, name), filename, URL if hasattr(item, "fs") else FILE)
    raise TypeError(f"a grid file is a path, a URL, bytes or a binary file object, not {type(item).__name__}")


def sources_of(filename_or_obj, filename=None):
    """One grid file, or a list of them, as (names, contents); `filename` names the one file, or each of
    the list (None for one that has its own name)."""
    items = list(filename_or_obj) if isinstance(filename_or_obj, (list, tuple)) else [filename_or_obj]
    if filename is None or isinstance(filename, (str, bytes, os.PathLike)):
        if filename is not None and len(items) != 1:
            raise ValueError("filename= names one file; give a list of as many names for a list of files")
        names = [filename] * len(items)
    else:
        names = list(filename)
        if len(names) != len(items):
            raise ValueError(f"filename= gives one name per file (None for one that has its own), not "
                             f"{len(names)} for {len(items)}")
    numbered = len(items) > 1
    pairs = [source_of(item, at + 1 if numbered else None, name)
             for at, (item, name) in enumerate(zip(items, names))]
    return [name for name, _ in pairs], [data for _, data in pairs]


# How many of a file's first bytes tell whether it is a grid (its first four lines, long as they may be).
_HEAD_BYTES = 1 << 16


def _unpacked_head(head):
    """The first bytes a compressed head unpacks to (as far as it goes), so that a grid file still
    compressed is known for one; other heads as they are."""
    try:
        if head[:2] == b"\x1f\x8b":
            return zlib.decompressobj(16 + zlib.MAX_WBITS).decompress(head, _HEAD_BYTES)
        if head[:3] == b"BZh":
            return bz2.BZ2Decompressor().decompress(head, _HEAD_BYTES)
        if head[:6] == b"\xfd7zXZ\x00":
            return lzma.LZMADecompressor().decompress(head, _HEAD_BYTES)
    except (OSError, EOFError, ValueError, zlib.error, lzma.LZMAError):
        return b""
    return head


def head_of(item):
    """The first bytes of a source where they can be had without taking it up: a file of the file system,
    bytes, a file object that can go back to where it stood (and is put back there); those of a compressed
    one unpacked as far as they go. None for anything else (a URL, a stream)."""
    if isinstance(item, (bytes, bytearray, memoryview)):
        return _unpacked_head(bytes(item[:_HEAD_BYTES]))
    if isinstance(item, (str, os.PathLike)):
        path = os.fsdecode(os.fspath(item))
        if _is_url(path) or not os.path.isfile(path):
            return None
        with open(path, "rb") as file:
            return _unpacked_head(file.read(_HEAD_BYTES))
    if hasattr(item, "read") and hasattr(item, "seek"):
        try:
            if not item.seekable():
                return None
            at = item.tell()
            item.seek(at)  # one that says it can seek but cannot (a streamed HTTP body) is not read
            try:
                head = item.read(_HEAD_BYTES)
            finally:
                item.seek(at)
        except (OSError, ValueError, AttributeError):
            return None
        return _unpacked_head(head) if isinstance(head, bytes) else None
    return None
