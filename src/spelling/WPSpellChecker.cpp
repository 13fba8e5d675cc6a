// Hunspell and MyThes behind the spell checker; words cross into the
// dictionaries' encoding through iconv (Debian's are UTF-8).
#include "spelling/WPSpellChecker.h"

#include <iconv.h>

#include <algorithm>
#include <fstream>
#include <hunspell/hunspell.hxx>
#include <mythes.hxx>
#include <sstream>

#include "platform/WPAtomicFile.h"
#include "platform/WPCodePage.h"
#include "search/WPUnicodeChars.h"

namespace lumaro {

namespace fs = std::filesystem;

namespace {

// Lower-cases the name byte by byte, so "UTF-8", "Utf8" and "utf-8" all match. An empty name also
// counts as UTF-8, so an encoding that was never reported leaves the bytes as they are.
bool IsUtf8Name(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return name.empty() || name == "utf-8" || name == "utf8";
}

// Converts between UTF-8 and another encoding; empty on failure.
std::string Iconv(std::string_view bytes, const std::string& to, const std::string& from) {
  // Opens a new converter for each call and closes it before returning. An encoding name iconv
  // does not know yields the (iconv_t)-1 handle and an empty result, which callers handle the same
  // way as a failed conversion.
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  // One iconv call does the whole job, so the output gets four bytes per input byte plus slack: 10
  // input bytes get a 48-byte buffer. The unused tail (outLeft) is cut off below.
  std::string out(bytes.size() * 4 + 8, '\0');
  // iconv takes a non-const char** for its input even though it only reads it. The cast lets the
  // string_view's bytes be passed.
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* o = out.data();
  size_t outLeft = out.size();
  const size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  // Any sequence the call cannot convert makes rc -1, and the whole word comes back empty rather
  // than partly converted.
  if (rc == static_cast<size_t>(-1)) return {};
  out.resize(out.size() - outLeft);
  return out;
}

// Typographic apostrophes are checked as the plain one the dictionaries use.
std::u32string Normalized(std::u32string_view word) {
  // Only U+2019 is mapped. Check, Suggest, AddUserWord, IgnoreAll and Lookup all pass words
  // through here, so the user and ignore lists hold the same form that Check looks up.
  std::u32string w(word);
  std::replace(w.begin(), w.end(), U'\u2019', U'\'');
  return w;
}

// FoldCase writes up to three code points into f and returns how many, so the result can be longer
// than the word. It serves as a case-insensitive key and is never shown.
std::u32string Lower(std::u32string_view word) {
  std::u32string out;
  char32_t f[3];
  for (char32_t c : word) {
    const int n = FoldCase(c, f);
    out.append(f, static_cast<size_t>(n));
  }
  return out;
}

// A missing file or an empty path is not an error: the call answers true and leaves `lines` as it
// was, which is how LoadUserFiles treats an absent list as empty. Lines are appended to what the
// vector already holds.
bool ReadLines(const fs::path& file, std::vector<std::u32string>& lines, std::string* error) {
  std::error_code ec;
  if (file.empty() || !fs::exists(file, ec)) return true;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (error) *error = "Cannot read " + file.string();
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  std::string bytes = ss.str();
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
  // Bytes that are not valid UTF-8 go through Cp1252ToU32 instead. A "\r" before each "\n" is
  // dropped below, and blank lines inside the file are kept as empty strings.
  const std::u32string text = IsValidUtf8(bytes) ? Utf8ToU32(bytes) : Cp1252ToU32(bytes);
  std::u32string line;
  for (char32_t c : text) {
    if (c == U'\n') {
      if (!line.empty() && line.back() == U'\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  // A last line without a newline is kept. A file ending in "\n" adds no empty trailing entry.
  if (!line.empty()) lines.push_back(line);
  return true;
}

// Every line, the last one included, ends in "\n" and is written as UTF-8, whatever encoding it
// was read in. An empty path writes nothing and answers true.
bool WriteLines(const fs::path& file, const std::vector<std::u32string>& lines,
                std::string* error) {
  if (file.empty()) return true;
  std::string bytes;
  for (const std::u32string& l : lines) bytes += U32ToUtf8(l) + "\n";
  try {
    std::error_code ec;
    // The folder is created first so that the first save into a new settings folder can succeed.
    // Its error code is not checked; only an exception from the write is reported, through
    // `error`.
    fs::create_directories(file.parent_path(), ec);
    WPWriteFileAtomic(file, bytes);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
  return true;
}

// Strips only spaces and tabs, from both ends: " \tteh  " becomes "teh". An all-blank string
// becomes empty, and every caller rejects that.
std::u32string Trimmed(std::u32string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == U' ' || s[a] == U'\t')) ++a;
  while (b > a && (s[b - 1] == U' ' || s[b - 1] == U'\t')) --b;
  return std::u32string(s.substr(a, b - a));
}

}  // namespace

// The order of the folders decides precedence in FindDictionaries: a language found beside the
// executable hides the system's copy. An empty exeDir leaves only the two system folders.
std::vector<fs::path> DefaultDictionaryFolders(const fs::path& exeDir) {
  std::vector<fs::path> out;
  if (!exeDir.empty()) out.push_back(exeDir / "dictionaries");
  out.push_back("/usr/share/hunspell");
  out.push_back("/usr/share/mythes");
  return out;
}

// Each folder's entries are sorted, so the results do not depend on the order the directory lists
// them in. Thesaurus pairs are collected apart and attached at the end, so a thesaurus in an
// earlier folder than its dictionary still joins it.
std::vector<TWPDictionaryInfo> FindDictionaries(const std::vector<fs::path>& folders) {
  std::vector<TWPDictionaryInfo> out;
  auto find = [&](const std::string& lang) -> TWPDictionaryInfo* {
    for (TWPDictionaryInfo& d : out)
      if (d.Language == lang) return &d;
    return nullptr;
  };
  std::vector<std::pair<std::string, std::pair<fs::path, fs::path>>> thes;
  for (const fs::path& folder : folders) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) continue;
    std::vector<fs::path> files;
    // Listing errors go into ec. A folder that cannot be listed adds nothing.
    for (const auto& entry : fs::directory_iterator(folder, ec)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& f : files) {
      const std::string stem = f.stem().string();
      if (f.extension() == ".aff") {
        fs::path dic = f;
        dic.replace_extension(".dic");
        // An .aff without a .dic of the same stem is skipped. A stem already found in an earlier
        // folder or file keeps its first pair.
        if (!fs::exists(dic, ec) || find(stem)) continue;
        out.push_back({stem, f, dic, {}, {}});
      } else if (f.extension() == ".idx" && stem.rfind("th_", 0) == 0) {
        fs::path dat = f;
        dat.replace_extension(".dat");
        if (!fs::exists(dat, ec)) continue;
        // th_en_US_v2 -> en_US
        std::string lang = stem.substr(3);
        // The suffix is cut only when "_v" is followed by a digit. So "th_en_US_v2" gives "en_US",
        // while "th_xx_val" keeps "xx_val".
        if (const size_t v = lang.rfind("_v");
            v != std::string::npos && v + 2 < lang.size() &&
            std::isdigit(static_cast<unsigned char>(lang[v + 2])))
          lang.resize(v);
        thes.push_back({lang, {f, dat}});
      }
    }
  }
  // A thesaurus is attached only to a language that has a Hunspell pair, and only the first one
  // found is kept. Thesauri with no matching dictionary are dropped.
  for (const auto& [lang, files] : thes)
    if (TWPDictionaryInfo* d = find(lang); d && d->ThesIdx.empty()) {
      d->ThesIdx = files.first;
      d->ThesDat = files.second;
    }
  return out;
}

TWPSpellChecker::TWPSpellChecker() = default;
TWPSpellChecker::~TWPSpellChecker() = default;

void TWPSpellChecker::SetDictionaries(std::vector<TWPDictionaryInfo> dictionaries) {
  dicts_ = std::move(dictionaries);
}

// Asking again for the loaded language answers at once. The file tests come before anything is
// replaced, so a missing .aff or .dic keeps the current dictionary. The thesaurus is only reset
// and given new paths here; Lookup reads it later.
bool TWPSpellChecker::SetLanguage(const std::string& language) {
  if (language == language_ && hunspell_) return true;
  for (const TWPDictionaryInfo& d : dicts_) {
    if (d.Language != language) continue;
    std::error_code ec;
    if (!fs::is_regular_file(d.Aff, ec) || !fs::is_regular_file(d.Dic, ec)) return false;
    auto h = std::make_unique<Hunspell>(d.Aff.c_str(), d.Dic.c_str());
    hunspell_ = std::move(h);
    // The encoding must come from the new dictionary before any ToDict call, because the user's
    // words are converted with it a few lines below.
    dictEncoding_ = hunspell_->get_dict_encoding();
    thesaurus_.reset();
    thesEncoding_.clear();
    thesIdx_.clear();
    thesDat_.clear();
    if (!d.ThesIdx.empty() && fs::is_regular_file(d.ThesIdx, ec) &&
        fs::is_regular_file(d.ThesDat, ec)) {
      thesIdx_ = d.ThesIdx;
      thesDat_ = d.ThesDat;
    }
    language_ = language;
    // The user's words count for every language.
    for (const std::u32string& w : userWords_) hunspell_->add(ToDict(w));
    return true;
  }
  return false;
}

// A word the dictionary's encoding cannot hold comes back empty. Check counts that as misspelled.
std::string TWPSpellChecker::ToDict(std::u32string_view word) const {
  const std::string utf8 = U32ToUtf8(word);
  return IsUtf8Name(dictEncoding_) ? utf8 : Iconv(utf8, dictEncoding_, "UTF-8");
}

std::u32string TWPSpellChecker::FromDict(std::string_view bytes) const {
  if (IsUtf8Name(dictEncoding_)) return Utf8ToU32(bytes);
  return Utf8ToU32(Iconv(bytes, "UTF-8", dictEncoding_));
}

// Exact matches come first, then the case-folded form. A stored "foo" therefore accepts "Foo" and
// "FOO", but a stored "Foo" does not accept "foo", because "foo" folds to itself.
bool TWPSpellChecker::KnownExtra(std::u32string_view word) const {
  const std::u32string w(word);
  if (userWords_.count(w) || ignored_.count(w)) return true;
  // A capitalised or upper-case form of a known lower-case word.
  const std::u32string low = Lower(word);
  return low != w && (userWords_.count(low) || ignored_.count(low));
}

// Checked counts every call, including those answered early. A character counts as lower case when
// folding leaves it unchanged, so "ABC" passes under IgnoreUpperCase while "Abc" does not. Digits
// are neither letters nor lower case.
bool TWPSpellChecker::Check(std::u32string_view word) const {
  ++Checked;
  if (word.empty() || !hunspell_) return true;
  bool letters = false, lower = false;
  for (char32_t c : word) {
    if (c >= U'0' && c <= U'9') {
      if (IgnoreWithNumbers) return true;
    } else if (IsWordChar(c)) {
      letters = true;
      char32_t f[3];
      if (FoldCase(c, f) == 1 && f[0] == c) lower = true;
    }
  }
  // A word with no word characters, only digits or punctuation, is accepted without asking the
  // dictionary.
  if (!letters) return true;
  if (IgnoreUpperCase && !lower) return true;
  const std::u32string w = Normalized(word);
  if (KnownExtra(w)) return true;
  const std::string bytes = ToDict(w);
  return !bytes.empty() && hunspell_->spell(bytes);
}

std::vector<std::u32string> TWPSpellChecker::Suggest(std::u32string_view word, size_t max) const {
  std::vector<std::u32string> out;
  if (!hunspell_ || word.empty()) return out;
  // Hunspell's suggestions keep their order, are decoded back from the dictionary's encoding, and
  // stop once `max` have been gathered.
  for (const std::string& s : hunspell_->suggest(ToDict(Normalized(word)))) {
    out.push_back(FromDict(s));
    if (out.size() >= max) break;
  }
  return out;
}

// Both files are always read: the second ReadLines is called before `&& ok` is evaluated. A bad
// word list therefore does not stop auto-correct from loading, and `error` holds the last failure.
bool TWPSpellChecker::LoadUserFiles(std::string* error) {
  std::vector<std::u32string> words, pairs;
  bool ok = ReadLines(UserWordsFile, words, error);
  ok = ReadLines(AutoCorrectFile, pairs, error) && ok;
  userWords_.clear();
  for (const std::u32string& w : words) {
    const std::u32string t = Trimmed(w);
    if (!t.empty()) userWords_.insert(t);
  }
  if (hunspell_)
    for (const std::u32string& w : userWords_) hunspell_->add(ToDict(w));
  autoCorrect_.clear();
  autoCorrectOrder_.clear();
  for (const std::u32string& line : pairs) {
    const size_t tab = line.find(U'\t');
    if (tab == std::u32string::npos) continue;
    const std::u32string wrong = Trimmed(line.substr(0, tab)),
                         right = Trimmed(line.substr(tab + 1));
    if (wrong.empty() || right.empty() || wrong == right) continue;
    // A wrong word that appears twice keeps its first line. The order list grows only when the map
    // takes the entry, so it matches the map one to one when saved.
    if (autoCorrect_.emplace(wrong, right).second) autoCorrectOrder_.push_back({wrong, right});
  }
  return ok;
}

// The set is written in sorted order, not in the order the words were added.
bool TWPSpellChecker::SaveUserWords(std::string* error) const {
  return WriteLines(UserWordsFile,
                    std::vector<std::u32string>(userWords_.begin(), userWords_.end()), error);
}

// A word already in the list answers true without rewriting the file. A new word goes into the
// live dictionary before the save, so it is accepted even when the save fails and false is
// returned.
bool TWPSpellChecker::AddUserWord(std::u32string_view word, std::string* error) {
  const std::u32string w = Trimmed(Normalized(word));
  if (w.empty()) return false;
  if (!userWords_.insert(w).second) return true;
  if (hunspell_) hunspell_->add(ToDict(w));
  return SaveUserWords(error);
}

// Words dropped from the list are removed from the live dictionary before the new set is added, so
// a deleted word is flagged again at once. The whole list is then saved.
bool TWPSpellChecker::SetUserWords(const std::vector<std::u32string>& words, std::string* error) {
  std::set<std::u32string> fresh;
  for (const std::u32string& w : words) {
    const std::u32string t = Trimmed(Normalized(w));
    if (!t.empty()) fresh.insert(t);
  }
  if (hunspell_)
    for (const std::u32string& w : userWords_)
      if (!fresh.count(w)) hunspell_->remove(ToDict(w));
  userWords_ = std::move(fresh);
  if (hunspell_)
    for (const std::u32string& w : userWords_) hunspell_->add(ToDict(w));
  return SaveUserWords(error);
}

std::vector<std::u32string> TWPSpellChecker::UserWords() const {
  return std::vector<std::u32string>(userWords_.begin(), userWords_.end());
}

// Kept in memory only and never saved, so the list lasts as long as this object.
void TWPSpellChecker::IgnoreAll(std::u32string_view word) {
  if (!word.empty()) ignored_.insert(Normalized(word));
}

// The exact word is tried first, then its folded form. If folding changed the first character,
// meaning it was a capital, an ASCII a to z first letter of the replacement is raised: "Teh" with
// the entry "teh" -> "the" gives "The".
std::optional<std::u32string> TWPSpellChecker::AutoCorrection(std::u32string_view word) const {
  if (word.empty()) return std::nullopt;
  auto it = autoCorrect_.find(std::u32string(word));
  if (it != autoCorrect_.end()) return it->second;
  // "Teh" -> "The": a capitalised form of a lower-case entry keeps its capital.
  const std::u32string low = Lower(word);
  it = autoCorrect_.find(low);
  if (it == autoCorrect_.end() || low == word || it->second.empty()) return std::nullopt;
  std::u32string r = it->second;
  char32_t f[3];
  // Subtracting 32 maps ASCII 'a'..'z' to 'A'..'Z': 't' (116) becomes 'T' (84). A replacement that
  // starts with anything else is left unchanged.
  if (FoldCase(word[0], f) == 1 && f[0] != word[0] && r[0] < 128 && r[0] >= U'a' && r[0] <= U'z')
    r[0] = r[0] - 32;
  return r;
}

// Tabs are refused because a tab separates the two halves of each saved line. An existing wrong
// word gets its new replacement in both the map and the order list, keeping its place, and the
// whole file is rewritten from the order list.
bool TWPSpellChecker::AddAutoCorrect(std::u32string_view wrong, std::u32string_view right,
                                     std::string* error) {
  const std::u32string w = Trimmed(wrong), r = Trimmed(right);
  if (w.empty() || r.empty() || w == r || w.find(U'\t') != std::u32string::npos ||
      r.find(U'\t') != std::u32string::npos)
    return false;
  if (autoCorrect_.count(w)) {
    autoCorrect_[w] = r;
    for (auto& p : autoCorrectOrder_)
      if (p.first == w) p.second = r;
  } else {
    autoCorrect_.emplace(w, r);
    autoCorrectOrder_.push_back({w, r});
  }
  std::vector<std::u32string> lines;
  for (const auto& [a, b] : autoCorrectOrder_) lines.push_back(a + U"\t" + b);
  return WriteLines(AutoCorrectFile, lines, error);
}

std::vector<TWPMeaning> TWPSpellChecker::Lookup(std::u32string_view word) const {
  std::vector<TWPMeaning> out;
  if (word.empty() || thesIdx_.empty()) return out;
  // The thesaurus and its encoding are mutable members, so this const look-up can build and cache
  // them on first use.
  if (!thesaurus_) {
    // Reading the index takes a moment; it waits for the first look-up.
    thesaurus_ = std::make_unique<MyThes>(thesIdx_.c_str(), thesDat_.c_str());
    if (const char* enc = thesaurus_->get_th_encoding()) thesEncoding_ = enc;
  }
  auto encode = [&](const std::u32string& w) {
    const std::string utf8 = U32ToUtf8(w);
    return IsUtf8Name(thesEncoding_) ? utf8 : Iconv(utf8, thesEncoding_, "UTF-8");
  };
  auto decode = [&](const char* s) {
    const std::string_view b = s ? s : "";
    return IsUtf8Name(thesEncoding_) ? Utf8ToU32(b) : Utf8ToU32(Iconv(b, "UTF-8", thesEncoding_));
  };
  // The index holds lower-case entries; try the word as written first.
  for (const std::u32string& w : {Normalized(word), Lower(Normalized(word))}) {
    // A form that cannot be encoded (empty) or that reaches MAX_WD_LEN bytes is skipped instead of
    // being handed to MyThes.
    const std::string bytes = encode(w);
    if (bytes.empty() || bytes.size() >= MAX_WD_LEN) continue;
    mentry* entries = nullptr;
    // MyThes allocates the entries, and CleanUpAfterLookup frees them. The loop stops at the first
    // form that has entries, so "Dog" falls back to "dog" only when "Dog" finds nothing.
    const int n = thesaurus_->Lookup(bytes.c_str(), static_cast<int>(bytes.size()), &entries);
    if (n <= 0 || !entries) continue;
    for (int i = 0; i < n; ++i) {
      TWPMeaning m;
      m.Definition = decode(entries[i].defn);
      for (int k = 0; k < entries[i].count; ++k) m.Synonyms.push_back(decode(entries[i].psyns[k]));
      out.push_back(std::move(m));
    }
    thesaurus_->CleanUpAfterLookup(&entries, n);
    break;
  }
  return out;
}

}  // namespace lumaro
