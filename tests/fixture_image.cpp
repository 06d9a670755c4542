#include "fixture_image.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <gtest/gtest.h>

#include "database.h"

#ifdef _WIN32
#include <direct.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

static void AppendU32(std::vector<unsigned char>* out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out->push_back((unsigned char)(value >> shift));
}

std::vector<unsigned char> BuildImage(const std::vector<FixtureRecord>& records)
{
    std::vector<unsigned char> body;
    for (const FixtureRecord& record : records) {
        AppendU32(&body, record.energy);
        AppendU32(&body, record.detailCode);
        body.push_back(record.symbol.size() > 0 ? (unsigned char)record.symbol[0] : 0);
        body.push_back(record.symbol.size() > 1 ? (unsigned char)record.symbol[1] : 0);
        body.push_back((unsigned char)(record.line.size() + 1));
        body.push_back((unsigned char)(record.formula.size() + 1));
        body.insert(body.end(), record.line.begin(), record.line.end());
        body.push_back(0);
        body.insert(body.end(), record.formula.begin(), record.formula.end());
        body.push_back(0);
    }
    std::vector<unsigned char> image(DATABASE_MAGIC, DATABASE_MAGIC + DATABASE_MAGIC_SIZE);
    AppendU32(&image, (uint32_t)records.size());
    AppendU32(&image, (uint32_t)(DATABASE_HEADER_SIZE + body.size()));
    image.insert(image.end(), body.begin(), body.end());
    return image;
}

bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == NULL)
        return false;
    bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && ok;
}

std::vector<unsigned char> ReadBytes(const std::string& path)
{
    std::vector<unsigned char> bytes;
    FILE* file = fopen(path.c_str(), "rb");
    if (file == NULL) {
        // Two failed reads would compare equal: a missing file fails the test.
        ADD_FAILURE() << "cannot read " << path << ": " << strerror(errno);
        return bytes;
    }
    unsigned char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    fclose(file);
    return bytes;
}

bool MakeTestFolder(const std::string& path)
{
#ifdef _WIN32
    int made = _mkdir(path.c_str());
#else
    int made = mkdir(path.c_str(), 0777);
#endif
    return made == 0 || errno == EEXIST;
}

void RemoveTestFolder(const std::string& path)
{
#ifdef _WIN32
    _rmdir(path.c_str());
#else
    rmdir(path.c_str());
#endif
}
