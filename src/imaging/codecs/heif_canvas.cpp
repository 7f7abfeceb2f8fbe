#include "imaging/codecs/heif_canvas.h"

#include "imaging/codecs/av1_picture_size.h"
#include "imaging/codecs/byte_reader.h"
#include "imaging/codecs/hevc_picture_size.h"
#include "imaging/iso_boxes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>

namespace mw::codecs {

namespace {

using iso::Box;
using iso::boxAt;

// The boxes directly inside [begin, end). A box whose length does not fit is taken to run to
// `end` and ends the walk: the decoding library reads what it can of a damaged file, so every
// box it might read must be seen here too.
std::vector<Box> childBoxes(Bytes file, size_t begin, size_t end)
{
    std::vector<Box> boxes;
    for (size_t at = begin; at < end;) {
        if (const std::optional<Box> box = boxAt(file, at, end)) {
            boxes.push_back(*box);
            at = box->end;
            continue;
        }
        if (end - at >= 8) {
            Box rest;
            rest.begin = at;
            std::memcpy(rest.type, file.data() + at + 4, 4);
            rest.content = at + 8;
            rest.end = end;
            boxes.push_back(rest);
        }
        break;
    }
    return boxes;
}

const Box* findBox(const std::vector<Box>& boxes, const char* type)
{
    for (const Box& box : boxes)
        if (box.is(type))
            return &box;
    return nullptr;
}

// A box's content as a cursor; `version` and `flags` get a full box's version and flags, and
// the cursor starts after them.
ByteReader fullBoxReader(Bytes file, const Box& box, unsigned& version, uint32_t* flags = nullptr)
{
    ByteReader in(file.subspan(box.content, box.end - box.content));
    version = in.u8();
    const uint32_t f = uint32_t(in.beN(3));
    if (flags)
        *flags = f;
    return in;
}

struct Extent {
    uint64_t offset = 0, length = 0;
};

struct Location {
    unsigned method = 0;  // 0: offsets into the file, 1: into the item data box
    uint64_t baseOffset = 0;
    std::vector<Extent> extents;
};

// Every entry of the item list, in its order. An id listed twice keeps both entries: what
// counts is every type a decoder might take the item for.
using ItemTypes = std::vector<std::pair<uint32_t, std::string>>;

Result<ItemTypes> itemTypes(Bytes file, const Box& iinf)
{
    unsigned version = 0;
    ByteReader in = fullBoxReader(file, iinf, version);
    in.skip(version == 0 ? 2 : 4);  // the entry count; the boxes themselves are what counts
    if (in.overrun())
        return Status::fail("the HEIF item list is truncated");
    ItemTypes types;
    for (const Box& entry : childBoxes(file, iinf.content + in.pos(), iinf.end)) {
        if (!entry.is("infe"))
            continue;
        unsigned entryVersion = 0;
        ByteReader e = fullBoxReader(file, entry, entryVersion);
        if (entryVersion < 2)  // older entries describe files, not pictures
            continue;
        const uint32_t id = uint32_t(e.beN(entryVersion == 2 ? 2 : 4));
        e.skip(2);  // protection index
        const Bytes type = e.bytes(4);
        if (e.overrun())
            return Status::fail("an entry of the HEIF item list is truncated");
        types.emplace_back(id, std::string(type.begin(), type.end()));
    }
    return types;
}

// Every location entry, by item; an id located twice keeps both.
using ItemLocations = std::multimap<uint32_t, Location>;

Result<ItemLocations> itemLocations(Bytes file, const Box& iloc)
{
    unsigned version = 0;
    ByteReader in = fullBoxReader(file, iloc, version);
    if (version > 2)
        return Status::fail("the HEIF item locations have an unknown version");
    const unsigned sizes = in.u8();
    const unsigned sizes2 = in.u8();
    const size_t offsetSize = sizes >> 4, lengthSize = sizes & 15, baseOffsetSize = sizes2 >> 4;
    const size_t indexSize = version >= 1 ? (sizes2 & 15) : 0;
    const uint32_t count = uint32_t(in.beN(version < 2 ? 2 : 4));
    ItemLocations locations;
    for (uint32_t i = 0; i < count && !in.overrun(); ++i) {
        const uint32_t id = uint32_t(in.beN(version < 2 ? 2 : 4));
        Location loc;
        if (version >= 1)
            loc.method = unsigned(in.beN(2) & 15);
        in.skip(2);  // data reference index
        loc.baseOffset = in.beN(baseOffsetSize);
        unsigned extents = unsigned(in.beN(2));
        if (indexSize + offsetSize + lengthSize == 0)  // all alike and taking no bytes: keep one
            extents = std::min(extents, 1u);
        for (unsigned x = 0; x < extents && !in.overrun(); ++x) {
            in.skip(indexSize);
            Extent extent;
            extent.offset = in.beN(offsetSize);
            extent.length = in.beN(lengthSize);
            loc.extents.push_back(extent);
        }
        locations.emplace(id, std::move(loc));
    }
    if (in.overrun())
        return Status::fail("the HEIF item locations are truncated");
    return locations;
}

// The first `want` bytes of an item's data (fewer when it is shorter), gathered from its extents.
// `budget` is what may still be gathered for the whole file: extents that point at the same
// bytes over and over would otherwise make a small file cost gigabytes to look at.
Result<std::vector<uint8_t>> itemHead(Bytes file, const Location& loc, const Box* idat, size_t want, size_t& budget)
{
    if (loc.method > 1 || (loc.method == 1 && !idat))
        return Status::fail("the HEIF item's data is stored in a way that cannot be followed");
    const Bytes source = loc.method == 0 ? file : file.subspan(idat->content, idat->end - idat->content);
    std::vector<uint8_t> head;
    for (const Extent& extent : loc.extents) {
        if (head.size() >= want)
            break;
        const uint64_t start = loc.baseOffset + extent.offset;
        if (start < loc.baseOffset || start > source.size())
            return Status::fail("the HEIF item's data lies outside the file");
        const uint64_t available = source.size() - start;
        const uint64_t length = extent.length == 0 ? available : extent.length;
        if (length > available)
            return Status::fail("the HEIF item's data lies outside the file");
        const size_t take = size_t(std::min<uint64_t>(length, want - head.size()));
        if (take > budget)
            return Status::fail("the HEIF file locates more item data than it holds");
        budget -= take;
        head.insert(head.end(), source.begin() + long(start), source.begin() + long(start + take));
    }
    return head;
}

// The property indices (1-based, into the property container) each item is associated with.
Result<std::map<uint32_t, std::vector<unsigned>>> itemProperties(Bytes file, const Box& ipma)
{
    unsigned version = 0;
    uint32_t flags = 0;
    ByteReader in = fullBoxReader(file, ipma, version, &flags);
    const bool wideIndex = (flags & 1) != 0;
    const uint32_t count = uint32_t(in.beN(4));
    std::map<uint32_t, std::vector<unsigned>> properties;
    for (uint32_t i = 0; i < count && !in.overrun(); ++i) {
        const uint32_t id = uint32_t(in.beN(version < 1 ? 2 : 4));
        const unsigned associations = in.u8();
        for (unsigned a = 0; a < associations && !in.overrun(); ++a)
            properties[id].push_back(wideIndex ? unsigned(in.beN(2) & 0x7fff) : unsigned(in.u8() & 0x7f));
    }
    if (in.overrun())
        return Status::fail("the HEIF property associations are truncated");
    return properties;
}

using Sizes = std::vector<std::pair<uint64_t, uint64_t>>;

// Coded picture sizes from the parameter sets in an HEVC configuration box's NAL unit arrays;
// `lengthSize` gets the byte count of the lengths that come before each NAL unit in the data.
void hevcConfigSizes(Bytes config, size_t& lengthSize, Sizes& sizes)
{
    ByteReader in(config);
    in.skip(21);
    lengthSize = (in.u8() & 3) + 1;
    const unsigned arrays = in.u8();
    for (unsigned a = 0; a < arrays && !in.overrun(); ++a) {
        in.skip(1);  // completeness and NAL unit type
        const unsigned units = unsigned(in.beN(2));
        for (unsigned u = 0; u < units && !in.overrun(); ++u)
            if (const auto size = hevcPictureSize(in.bytes(size_t(in.beN(2)))))
                sizes.push_back(*size);
    }
}

// Coded picture sizes from parameter sets sent with the picture data itself.
void hevcDataSizes(Bytes data, size_t lengthSize, Sizes& sizes)
{
    ByteReader in(data);
    while (!in.atEnd() && !in.overrun())
        if (const auto size = hevcPictureSize(in.bytes(size_t(in.beN(lengthSize)))))
            sizes.push_back(*size);
}

// The canvas a grid or overlay description declares; both end their fixed part with the output
// width and height, 16 bits each, or 32 when bit 0 of the flags is set.
Result<HeifCanvas> canvasOf(const std::vector<uint8_t>& head, bool grid)
{
    ByteReader in(head);
    in.skip(1);  // version
    const bool wide = (in.u8() & 1) != 0;
    in.skip(grid ? 2 : 8);  // rows and columns less one, or the background colour
    HeifCanvas canvas;
    canvas.kind = grid ? "grid" : "overlay";
    canvas.width = in.beN(wide ? 4 : 2);
    canvas.height = in.beN(wide ? 4 : 2);
    if (in.overrun())
        return Status::fail("the HEIF " + canvas.kind + " description is truncated");
    return canvas;
}

void appendAv1Sizes(Bytes obus, Sizes& sizes)
{
    const Sizes found = av1FrameSizes(obus);
    sizes.insert(sizes.end(), found.begin(), found.end());
}

// The boxes of the item structure, read as the items need them: item data through a shared
// budget, properties by association.
class ItemStructure {
public:
    ItemStructure(Bytes file, std::vector<Box> boxes)
        : m_file(file), m_boxes(std::move(boxes)), m_idat(findBox(m_boxes, "idat")),
          m_budget(file.size() * 2 + 4096)  // sound files locate each byte for one item at most
    {
    }

    // The first `want` bytes of an item's data, from each location given for it.
    Result<std::vector<std::vector<uint8_t>>> data(uint32_t id, size_t want)
    {
        if (!m_locations) {
            const Box* iloc = findBox(m_boxes, "iloc");
            if (!iloc)
                return Status::fail("the HEIF file has no item locations");
            Result<ItemLocations> read = itemLocations(m_file, *iloc);
            if (!read)
                return read.status();
            m_locations = std::move(*read);
        }
        std::vector<std::vector<uint8_t>> datas;
        for (auto [loc, last] = m_locations->equal_range(id); loc != last; ++loc) {
            Result<std::vector<uint8_t>> head = itemHead(m_file, loc->second, m_idat, want, m_budget);
            if (!head)
                return head.status();
            datas.push_back(std::move(*head));
        }
        if (datas.empty())
            return Status::fail("the HEIF file does not locate the data of item " + std::to_string(id));
        return datas;
    }

    // The contents of the properties of `type` associated with an item.
    Result<std::vector<Bytes>> properties(uint32_t id, const char* type)
    {
        if (!m_properties) {
            const Box* iprp = findBox(m_boxes, "iprp");
            const std::vector<Box> containers = iprp ? childBoxes(m_file, iprp->content, iprp->end) : std::vector<Box>{};
            const Box* ipco = findBox(containers, "ipco");
            const Box* ipma = findBox(containers, "ipma");
            if (!ipco || !ipma)
                return Status::fail("the HEIF item properties are missing");
            Result<std::map<uint32_t, std::vector<unsigned>>> read = itemProperties(m_file, *ipma);
            if (!read)
                return read.status();
            m_properties = childBoxes(m_file, ipco->content, ipco->end);
            m_associations = std::move(*read);
        }
        std::vector<Bytes> found;
        if (const auto assigned = m_associations.find(id); assigned != m_associations.end())
            for (unsigned index : assigned->second)
                if (index >= 1 && index <= m_properties->size() && (*m_properties)[index - 1].is(type)) {
                    const Box& box = (*m_properties)[index - 1];
                    found.push_back(m_file.subspan(box.content, box.end - box.content));
                }
        return found;
    }

private:
    Bytes m_file;
    std::vector<Box> m_boxes;
    const Box* m_idat;
    size_t m_budget;
    std::optional<ItemLocations> m_locations;
    std::optional<std::vector<Box>> m_properties;
    std::map<uint32_t, std::vector<unsigned>> m_associations;
};

// The coded sizes the video decoder will meet for an HEVC or AV1 item: those of the parameter
// sets or sequence headers in its configuration property and in its data alike.
Result<Sizes> codedSizes(ItemStructure& items, uint32_t id, bool hevc)
{
    const Result<std::vector<Bytes>> configs = items.properties(id, hevc ? "hvcC" : "av1C");
    if (!configs)
        return configs.status();
    Sizes sizes;
    size_t lengthSize = 4;
    for (Bytes config : *configs) {
        if (hevc)
            hevcConfigSizes(config, lengthSize, sizes);
        else if (config.size() > 4)  // OBUs after 4 bytes of fields
            appendAv1Sizes(config.subspan(4), sizes);
    }
    const auto datas = items.data(id, SIZE_MAX);
    if (!datas)
        return datas.status();
    for (const std::vector<uint8_t>& data : *datas) {
        if (!hevc) {
            appendAv1Sizes(data, sizes);
            continue;
        }
        // The decoding library reads 4-byte lengths whatever the configuration says.
        hevcDataSizes(data, 4, sizes);
        if (lengthSize != 4)
            hevcDataSizes(data, lengthSize, sizes);
    }
    return sizes;
}

} // namespace

Result<std::vector<HeifCanvas>> heifCanvases(Bytes file)
{
    const std::vector<Box> top = childBoxes(file, 0, file.size());
    const Box* meta = findBox(top, "meta");
    if (!meta)
        return std::vector<HeifCanvas>{};  // no item structure: nothing is derived
    std::vector<Box> boxes = childBoxes(file, std::min(meta->content + 4, meta->end), meta->end);
    const Box* iinf = findBox(boxes, "iinf");
    if (!iinf)
        return std::vector<HeifCanvas>{};
    const Result<ItemTypes> types = itemTypes(file, *iinf);
    if (!types)
        return types.status();
    ItemStructure items(file, std::move(boxes));

    std::vector<HeifCanvas> canvases;
    std::set<std::pair<uint32_t, std::string>> seen;
    for (const auto& [id, type] : *types) {
        if (!seen.emplace(id, type).second)
            continue;
        const bool grid = type == "grid";
        if (grid || type == "iovl") {
            const auto heads = items.data(id, 20);
            if (!heads)
                return heads.status();
            for (const std::vector<uint8_t>& head : *heads) {
                Result<HeifCanvas> canvas = canvasOf(head, grid);
                if (!canvas)
                    return canvas.status();
                canvas->item = id;
                canvases.push_back(std::move(*canvas));
            }
        } else if (type == "hvc1" || type == "av01") {
            const bool hevc = type == "hvc1";
            const Result<Sizes> sizes = codedSizes(items, id, hevc);
            if (!sizes)
                return sizes.status();
            for (const auto& [width, height] : *sizes)
                canvases.push_back(HeifCanvas{id, hevc ? "HEVC picture" : "AV1 picture", width, height});
        }
    }
    return canvases;
}

Status checkHeifCanvases(Bytes file)
{
    const Result<std::vector<HeifCanvas>> canvases = heifCanvases(file);
    if (!canvases)
        return canvases.status();
    for (const HeifCanvas& canvas : *canvases) {
        // Every size read is below 2^34, well inside the signed range.
        if (Status size = checkDecodeSize(int64_t(canvas.width), int64_t(canvas.height)); !size)
            return Status::fail("the HEIF " + canvas.kind + " of item " + std::to_string(canvas.item) +
                                " is too large: " + size.reason());
    }
    return Status::ok();
}

} // namespace mw::codecs
