// Finds the font file for a family name and style through fontconfig. A family that
// is not installed but has a metric-compatible stand-in (Arial -> Liberation Sans,
// Times New Roman -> Liberation Serif, Courier New -> Liberation Mono, ...) gets that
// stand-in even where fontconfig's rules prefer another look-alike. A name fontconfig
// does not know is tried as the base face of a Windows charset name ("Times New Roman
// CYR"), then as the kind of face the document gives (serif, sans, mono, ...). Results
// are cached.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/WPSymbolFonts.h"

namespace lumaro {

// One face inside one font file.
struct TWPFontFile {
  std::string Path;     // absolute path; empty when no font file could be found at all
  int FaceIndex = 0;    // face inside a collection (.ttc); 0 for plain files
  std::string Family;   // the family the file really holds ("Liberation Sans")
  bool Bold = false;    // the face itself is bold
  bool Italic = false;  // the face itself is italic or oblique

  bool IsValid() const { return !Path.empty(); }
  friend bool operator==(const TWPFontFile&, const TWPFontFile&) = default;
};

// What a family + style request resolved to.
struct TWPResolvedFont {
  TWPFontFile File;
  // Styles asked for that the face does not have: the painter emboldens or slants.
  bool SyntheticBold = false;
  bool SyntheticItalic = false;
  // The face is not of the requested family (a substitute or the default).
  bool Substituted = false;
  // Symbol fonts draw through a code-to-Unicode table with the fallback face.
  TWPSymbolSet Symbols = TWPSymbolSet::None;
};

class TWPFontResolver {
 public:
  // The family used for characters the resolved face lacks, for symbol fonts, and
  // when fontconfig finds nothing usable.
  static constexpr std::string_view kFallbackFamily = "DejaVu Sans";
  // Second fallback for scripts DejaVu Sans lacks (Chinese, Japanese, Korean).
  static constexpr std::string_view kWideFallbackFamily = "Droid Sans Fallback";

  // Uses the machine's fontconfig set-up (FONTCONFIG_FILE when set).
  TWPFontResolver();
  // Uses the given fontconfig configuration file only.
  explicit TWPFontResolver(const std::string& config_file);
  ~TWPFontResolver();
  TWPFontResolver(const TWPFontResolver&) = delete;
  TWPFontResolver& operator=(const TWPFontResolver&) = delete;

  // The process-wide resolver (the engine runs on one thread; not thread-safe).
  static TWPFontResolver& Shared();

  // Resolves a family name and style. A family fontconfig does not know is resolved
  // as its base face (BaseFaceName), else as the generic family of `pitchFamily`
  // (the document's pitch-and-family value: 0x10 serif, 0x20 sans-serif, 0x30
  // monospace, 0x40 cursive, 0x50 fantasy), else gets fontconfig's default face. A
  // symbol family gets the fallback face with `Symbols` set.
  const TWPResolvedFont& Resolve(std::string_view family, bool bold, bool italic,
                                 int32_t pitchFamily = 0);

  // The face a Windows charset-suffixed name stands for ("Arial CYR" -> "Arial",
  // "Courier New Greek" -> "Courier New"); empty when the name has no such suffix.
  static std::string BaseFaceName(std::string_view family);
  // The fontconfig generic family of a pitch-and-family value; empty when none.
  static std::string_view GenericFamily(int32_t pitchFamily);

  // The fallback face in the given style.
  const TWPResolvedFont& Fallback(bool bold, bool italic);
  // The wide-coverage fallback face; its file is invalid when it is not installed.
  const TWPResolvedFont& WideFallback();

  // The family whose metrics match `family` exactly ("Liberation Sans" for "Arial"),
  // or empty when there is none.
  static std::string_view MetricCompatibleFamily(std::string_view family);

  // How often fontconfig was asked (cache misses), for tests.
  int MatchCount() const { return match_count_; }

 private:
  TWPResolvedFont Match(std::string_view family, bool bold, bool italic);
  TWPResolvedFont MatchPreferringMetricCompatible(std::string_view family, bool bold, bool italic);
  // Whether fontconfig knew the family: it answered the family itself or a face
  // other than its default (an alias such as Arial -> Liberation Sans).
  bool Known(const TWPResolvedFont& match, bool bold, bool italic);

  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::unordered_map<std::string, TWPResolvedFont> cache_;
  // fontconfig's answer for no family at all, per style (bold * 2 + italic).
  TWPResolvedFont defaultFace_[4];
  bool defaultKnown_[4] = {};
  int match_count_ = 0;
};

}  // namespace lumaro
