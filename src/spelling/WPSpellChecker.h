// The spell checker and thesaurus over Hunspell and MyThes: the installed
// dictionaries by language, the user's word list and auto-correct table
// (plain text files, one entry a line), the words ignored for the session and
// the checking options.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class Hunspell;
class MyThes;

namespace lumaro {

// An installed dictionary: language code ("en_US") and its files.
struct TWPDictionaryInfo {
  std::string Language;
  std::filesystem::path Aff, Dic;
  // The thesaurus of the same language, when one is installed (empty paths otherwise).
  std::filesystem::path ThesIdx, ThesDat;
};

// The dictionaries in `folders`, earlier folders first: Hunspell pairs
// LANG.aff + LANG.dic, MyThes pairs th_LANG*.idx + .dat. One entry per
// language (the first folder that has it wins).
std::vector<TWPDictionaryInfo> FindDictionaries(const std::vector<std::filesystem::path>& folders);

// The usual folders: `dictionaries` beside the executable, then the system's
// /usr/share/hunspell and /usr/share/mythes.
std::vector<std::filesystem::path> DefaultDictionaryFolders(const std::filesystem::path& exeDir);

// One meaning of a thesaurus entry.
struct TWPMeaning {
  std::u32string Definition;
  std::vector<std::u32string> Synonyms;
};

class TWPSpellChecker {
 public:
  TWPSpellChecker();
  ~TWPSpellChecker();
  TWPSpellChecker(const TWPSpellChecker&) = delete;
  TWPSpellChecker& operator=(const TWPSpellChecker&) = delete;

  // ---- dictionaries
  void SetDictionaries(std::vector<TWPDictionaryInfo> dictionaries);
  const std::vector<TWPDictionaryInfo>& Dictionaries() const { return dicts_; }
  // Loads the dictionary (and thesaurus) of `language`; false when none is
  // installed or it cannot be read (the previous one stays).
  bool SetLanguage(const std::string& language);
  const std::string& Language() const { return language_; }
  bool HasDictionary() const { return hunspell_ != nullptr; }
  // A thesaurus is installed for the language (it is read on the first look-up).
  bool HasThesaurus() const { return !thesIdx_.empty(); }

  // ---- options
  bool IgnoreUpperCase = false;   // words all in capitals are accepted
  bool IgnoreWithNumbers = true;  // words containing digits are accepted

  // ---- checking
  // Accepted: the dictionary, the user's words or the ignored words know it,
  // or an option accepts it. Without a dictionary every word is accepted.
  bool Check(std::u32string_view word) const;
  // Up to `max` suggestions, best first.
  std::vector<std::u32string> Suggest(std::u32string_view word, size_t max = 10) const;

  // ---- the user's words (kept in UserWordsFile when set)
  std::filesystem::path UserWordsFile;
  std::filesystem::path AutoCorrectFile;
  // Reads both files (missing files are empty lists). False with `error` when
  // a file exists but cannot be read.
  bool LoadUserFiles(std::string* error = nullptr);
  // Adds a word and writes the list; false with `error` when it cannot be written.
  bool AddUserWord(std::u32string_view word, std::string* error = nullptr);
  bool SetUserWords(const std::vector<std::u32string>& words, std::string* error = nullptr);
  std::vector<std::u32string> UserWords() const;
  // Words accepted until the program ends.
  void IgnoreAll(std::u32string_view word);

  // ---- auto-correct ("teh" -> "the"); the file holds "wrong<TAB>right" lines
  std::optional<std::u32string> AutoCorrection(std::u32string_view word) const;
  bool AddAutoCorrect(std::u32string_view wrong, std::u32string_view right,
                      std::string* error = nullptr);

  // ---- thesaurus
  std::vector<TWPMeaning> Lookup(std::u32string_view word) const;

  // Counts words checked, for benchmarks.
  mutable int64_t Checked = 0;

 private:
  std::string ToDict(std::u32string_view word) const;
  std::u32string FromDict(std::string_view bytes) const;
  bool SaveUserWords(std::string* error) const;
  bool KnownExtra(std::u32string_view word) const;

  std::vector<TWPDictionaryInfo> dicts_;
  std::string language_;
  std::unique_ptr<Hunspell> hunspell_;
  std::filesystem::path thesIdx_, thesDat_;
  mutable std::unique_ptr<MyThes> thesaurus_;
  mutable std::string thesEncoding_;
  std::string dictEncoding_;
  std::set<std::u32string> userWords_;
  std::set<std::u32string> ignored_;
  std::unordered_map<std::u32string, std::u32string> autoCorrect_;
  std::vector<std::pair<std::u32string, std::u32string>> autoCorrectOrder_;
};

}  // namespace lumaro
