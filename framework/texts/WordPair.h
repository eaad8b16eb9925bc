#pragma once
#include <string>

// One row of the word table: a key with its English and Chinese text.
class WordPair {
 public:
  WordPair() = default;
  WordPair(std::string k, std::string e, std::string z) : key(std::move(k)), en(std::move(e)), zh(std::move(z)) {}

  std::string key;
  std::string en;
  std::string zh;
};
