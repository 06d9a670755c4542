// Small data-file images built in the tests, record by record.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct FixtureRecord {
    uint32_t energy;
    uint32_t detailCode;
    std::string symbol;
    std::string line;
    std::string formula;
};

// A valid image: header, then the records in the given order.
std::vector<unsigned char> BuildImage(const std::vector<FixtureRecord>& records);

// Writes bytes to a file; false when it cannot.
bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes);
// The file's bytes; a file that cannot be read fails the running test.
std::vector<unsigned char> ReadBytes(const std::string& path);

// Creates a folder (an existing one is fine); false when it cannot.
bool MakeTestFolder(const std::string& path);
void RemoveTestFolder(const std::string& path);
