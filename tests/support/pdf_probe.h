#pragma once
// A written PDF as poppler's pdfinfo and pdfimages see it, and a check of its cross-reference
// table by hand: poppler quietly rebuilds a broken table, so its acceptance alone proves little.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace mwtest {

struct CommandOutput {
    int status = -1;
    std::string out, err;
};

// `command` through the shell, stdout and stderr apart.
inline CommandOutput runCommand(const std::string& command)
{
    const std::string errFile =
        (std::filesystem::temp_directory_path() / ("mw_pdf_probe_" + std::to_string(::getpid()) + ".err")).string();
    CommandOutput r;
    FILE* p = popen((command + " 2>'" + errFile + "'").c_str(), "r");
    if (!p)
        return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::ifstream e(errFile, std::ios::binary);
    r.err.assign(std::istreambuf_iterator<char>(e), {});
    std::filesystem::remove(errFile);
    return r;
}

inline std::string quoted(const std::string& path)
{
    std::string q = "'";
    for (char c : path)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct PdfSeen {
    std::string problem;  // empty when both tools read the file without a word on stderr
    double pageWidth = 0, pageHeight = 0;  // points, from pdfinfo
    int pages = 0;
    // The images, one line each of pdfimages -list: width, height, colour, components,
    // encoding, x-ppi, y-ppi.
    struct Picture {
        int width = 0, height = 0, components = 0, xPpi = 0, yPpi = 0;
        std::string colour, encoding;
    };
    std::vector<Picture> pictures;
};

inline PdfSeen seePdf(const std::string& path)
{
    PdfSeen seen;
    const CommandOutput info = runCommand("pdfinfo " + quoted(path));
    if (info.status != 0 || !info.err.empty()) {
        seen.problem = "pdfinfo: " + std::to_string(info.status) + " " + info.err;
        return seen;
    }
    std::istringstream lines(info.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Page size:", 0) == 0)
            std::sscanf(line.c_str(), "Page size: %lf x %lf", &seen.pageWidth, &seen.pageHeight);
        else if (line.rfind("Pages:", 0) == 0)
            std::sscanf(line.c_str(), "Pages: %d", &seen.pages);
    }
    const CommandOutput list = runCommand("pdfimages -list " + quoted(path));
    if (list.status != 0 || !list.err.empty()) {
        seen.problem = "pdfimages: " + std::to_string(list.status) + " " + list.err;
        return seen;
    }
    std::istringstream rows(list.out);
    std::string row;
    std::getline(rows, row);  // the heading
    std::getline(rows, row);  // its rule
    while (std::getline(rows, row)) {
        // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
        std::istringstream words(row);
        std::string page, num, type, bpc, interp, object, id;
        PdfSeen::Picture p;
        words >> page >> num >> type >> p.width >> p.height >> p.colour >> p.components >> bpc >> p.encoding >>
            interp >> object >> id >> p.xPpi >> p.yPpi;
        if (words)
            seen.pictures.push_back(p);
    }
    return seen;
}

// Empty when startxref points at the table and every entry at its own "N 0 obj"; else what
// is wrong.
inline std::string xrefFault(const std::vector<uint8_t>& file)
{
    const std::string text(file.begin(), file.end());
    const size_t start = text.rfind("startxref\n");
    if (start == std::string::npos)
        return "no startxref";
    const size_t xref = std::stoul(text.substr(start + 10));
    if (text.compare(xref, 5, "xref\n") != 0)
        return "startxref " + std::to_string(xref) + " does not point at the table";
    size_t at = xref + 5;
    const size_t first = std::stoul(text.substr(at));
    at = text.find(' ', at) + 1;
    const size_t count = std::stoul(text.substr(at));
    at = text.find('\n', at) + 1;
    for (size_t i = 0; i < count; ++i, at += 20) {
        const std::string entry = text.substr(at, 20);
        if (entry.size() != 20 || (entry.substr(17) != "n \n" && entry.substr(17) != "f \n"))
            return "entry " + std::to_string(first + i) + " is not 20 bytes: \"" + entry + "\"";
        if (entry[17] == 'f')
            continue;
        const size_t offset = std::stoul(entry.substr(0, 10));
        const std::string head = std::to_string(first + i) + " 0 obj";
        if (text.compare(offset, head.size(), head) != 0)
            return "object " + std::to_string(first + i) + " is not at " + std::to_string(offset);
    }
    if (text.compare(at, 7, "trailer") != 0)
        return "no trailer after the table";
    return {};
}

// Where `needle` occurs in `file`, or npos.
inline size_t findBytes(const std::vector<uint8_t>& file, const std::vector<uint8_t>& needle)
{
    if (needle.empty())
        return std::string::npos;
    const auto it = std::search(file.begin(), file.end(), needle.begin(), needle.end());
    return it == file.end() ? std::string::npos : size_t(it - file.begin());
}

} // namespace mwtest
