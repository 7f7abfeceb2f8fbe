#pragma once
// The one list of file formats the program knows: which extensions, under what description and
// MIME type, read by which decoder and written by which encoder. Reading and writing dispatch
// through it, and the dialogs' type lists, the menu entry's MIME types, the manual page and the
// batch tool's --help are made from it (tests/imaging/format_table_test.cpp holds the packaging
// files to it).
#include "imaging/codecs/codec.h"
#include "imaging/image_io.h"

#include <span>
#include <string>
#include <vector>

namespace mw {

using DecodeFn = Status (*)(codecs::Bytes, Image&, codecs::DecodeExtras&);
using EncodeFn = Status (*)(const Image&, std::vector<uint8_t>&, const WriteOptions&);

struct FileFormat {
    const char* extensions;   // space-separated, lower case; the first is the one a save uses
    const char* description;  // "JPEG", "Photoshop PSD", ...
    const char* mimeTypes;    // ';'-separated, each with its ';' ("image/heif;image/heic;"); "" for none
    DecodeFn decode;          // nullptr: not read
    EncodeFn encode;          // nullptr: not written
    // The Save dialog's entries for this format, '|'-separated, in the dialog's order; "" for none.
    const char* saveEntries;
};

// In the Save dialog's order first (the formats with Save entries), then the read-only ones.
std::span<const FileFormat> fileFormats();
// What a PNG or JPEG written with these options carries beside its pixels: the photo's metadata
// blocks and the recorded resolution (PNG: pHYs; JPEG: its EXIF, the JFIF density is the
// encoder's).
std::vector<uint8_t> pngChunksFor(const Image& image, const WriteOptions& w);
std::vector<JpegMarker> markersFor(const Image& image, const WriteOptions& w);
// The row of an extension (any case, with or without the dot); nullptr when none.
const FileFormat* findFileFormat(const std::string& extension);

struct DialogEntry {
    std::string description;            // exactly as the dialog shows it
    std::vector<std::string> patterns;  // "*.jpg", ...; "*.*" for every file
};
// The Open dialog's entries: the long-standing ones in their order, then the modern photos. The
// first, selected by default, lists every extension the program reads.
std::vector<DialogEntry> openDialogEntries();
// The Save dialog's entries: one or more per writable format, in the table's order.
std::vector<DialogEntry> saveDialogEntries();

// The menu entry's MimeType value: every readable format's types, in table order.
std::string desktopMimeTypes();
// Every readable / writable extension, space-separated, in table order.
std::string readableExtensions();
std::string writableExtensions();

} // namespace mw
