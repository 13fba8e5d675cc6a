// Font resolution through fontconfig, with a cache per family and style.
#include "platform/WPFontResolver.h"

#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <utility>

#include "platform/WPFontSpec.h"

namespace lumaro {

struct TWPFontResolver::Impl {
  // A configuration of our own, so that the application's use of fontconfig (Qt)
  // cannot change what the engine measures with.
  FcConfig* Config = nullptr;
};

TWPFontResolver::TWPFontResolver() : impl_(std::make_unique<Impl>()) {
  impl_->Config = FcInitLoadConfigAndFonts();
}

TWPFontResolver::TWPFontResolver(const std::string& config_file) : impl_(std::make_unique<Impl>()) {
  impl_->Config = FcConfigCreate();
  if (!FcConfigParseAndLoad(impl_->Config, reinterpret_cast<const FcChar8*>(config_file.c_str()),
                            FcTrue) ||
      !FcConfigBuildFonts(impl_->Config)) {
    FcConfigDestroy(impl_->Config);
    impl_->Config = nullptr;
  }
}

TWPFontResolver::~TWPFontResolver() {
  if (impl_->Config) FcConfigDestroy(impl_->Config);
}

TWPFontResolver& TWPFontResolver::Shared() {
  static TWPFontResolver resolver;
  return resolver;
}

std::string TWPFontResolver::BaseFaceName(std::string_view family) {
  // The suffixes of the Windows font substitutes, one per character set.
  static constexpr std::string_view kSuffixes[] = {"CYR", "CE", "Greek", "Baltic", "TUR"};
  std::string key = FontFamilyKey(family);
  const size_t blank = key.find_last_of(' ');
  if (blank == std::string::npos || blank == 0) return {};
  const std::string_view last = std::string_view(key).substr(blank + 1);
  for (std::string_view suffix : kSuffixes) {
    if (FontFamilyKey(suffix) != last) continue;
    std::string_view base = family;
    while (!base.empty() && (base.back() == ' ' || base.back() == '\t')) base.remove_suffix(1);
    base.remove_suffix(suffix.size());
    while (!base.empty() && (base.back() == ' ' || base.back() == '\t')) base.remove_suffix(1);
    while (!base.empty() && (base.front() == ' ' || base.front() == '\t')) base.remove_prefix(1);
    return std::string(base);
  }
  return {};
}

std::string_view TWPFontResolver::GenericFamily(int32_t pitchFamily) {
  switch (pitchFamily & 0xF0) {
    case 0x10:
      return "serif";
    case 0x20:
      return "sans-serif";
    case 0x30:
      return "monospace";
    case 0x40:
      return "cursive";
    case 0x50:
      return "fantasy";
    default:
      return {};
  }
}

bool TWPFontResolver::Known(const TWPResolvedFont& match, bool bold, bool italic) {
  if (!match.File.IsValid()) return false;
  if (!match.Substituted) return true;
  const int i = (bold ? 2 : 0) + (italic ? 1 : 0);
  if (!defaultKnown_[i]) {
    defaultFace_[i] = Match("", bold, italic);
    defaultKnown_[i] = true;
  }
  return !(match.File == defaultFace_[i].File);
}

const TWPResolvedFont& TWPFontResolver::Resolve(std::string_view family, bool bold, bool italic,
                                                int32_t pitchFamily) {
  std::string key = FontStyleKey(family, bold, italic, pitchFamily);
  auto it = cache_.find(key);
  if (it != cache_.end()) return it->second;
  TWPResolvedFont resolved;
  TWPSymbolSet symbols = SymbolSetOf(family);
  if (symbols != TWPSymbolSet::None) {
    resolved = Fallback(bold, italic);
    resolved.Symbols = symbols;
    resolved.Substituted = true;
  } else {
    resolved = MatchPreferringMetricCompatible(family, bold, italic);
    if (!FontFamilyKey(family).empty() && !Known(resolved, bold, italic)) {
      // A missing face: its base face, else a face of the kind the document names.
      const std::string base = BaseFaceName(family);
      const std::string_view generic = GenericFamily(pitchFamily);
      TWPResolvedFont other;
      if (!base.empty()) other = Resolve(base, bold, italic, pitchFamily);
      if (!other.File.IsValid() && !generic.empty()) other = Match(generic, bold, italic);
      if (other.File.IsValid()) {
        resolved = other;
        resolved.Substituted = true;
      }
    }
    if (!resolved.File.IsValid() && FontFamilyKey(family) != FontFamilyKey(kFallbackFamily)) {
      resolved = Fallback(bold, italic);
      resolved.Substituted = true;
    }
  }
  return cache_.emplace(std::move(key), std::move(resolved)).first->second;
}

const TWPResolvedFont& TWPFontResolver::WideFallback() {
  // Only the font itself serves: a substitute would just be the first fallback again.
  const TWPResolvedFont& r = Resolve(kWideFallbackFamily, false, false);
  static const TWPResolvedFont kNone{};
  return r.Substituted ? kNone : r;
}

const TWPResolvedFont& TWPFontResolver::Fallback(bool bold, bool italic) {
  return Resolve(kFallbackFamily, bold, italic);
}

std::string_view TWPFontResolver::MetricCompatibleFamily(std::string_view family) {
  // Same advance widths glyph for glyph, so documents break lines and pages as they
  // did where they were written. Keys are FontFamilyKey()s.
  static constexpr std::pair<std::string_view, std::string_view> kCompatible[] = {
      {"arial", "Liberation Sans"},
      {"helvetica", "Liberation Sans"},
      {"arial narrow", "Liberation Sans Narrow"},
      {"times new roman", "Liberation Serif"},
      {"times", "Liberation Serif"},
      {"courier new", "Liberation Mono"},
      {"courier", "Liberation Mono"},
      {"calibri", "Carlito"},
      {"cambria", "Caladea"},
  };
  std::string key = FontFamilyKey(family);
  for (const auto& [name, compatible] : kCompatible) {
    if (key == name) return compatible;
  }
  return {};
}

TWPResolvedFont TWPFontResolver::MatchPreferringMetricCompatible(std::string_view family, bool bold,
                                                                 bool italic) {
  TWPResolvedFont found = Match(family, bold, italic);
  if (!found.Substituted) return found;
  // fontconfig's own rules may rank a look-alike with other widths first (URW's
  // Nimbus Sans for Helvetica and Arial when ghostscript's fonts are installed).
  std::string_view compatible = MetricCompatibleFamily(family);
  if (compatible.empty()) return found;
  TWPResolvedFont preferred = Match(compatible, bold, italic);
  if (!preferred.File.IsValid() || preferred.Substituted) return found;
  preferred.Substituted = true;
  return preferred;
}

TWPResolvedFont TWPFontResolver::Match(std::string_view family, bool bold, bool italic) {
  ++match_count_;
  TWPResolvedFont out;
  if (!impl_->Config) return out;
  FcPattern* pattern = FcPatternCreate();
  std::string name(family);
  if (!name.empty()) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  }
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // Only outline fonts: measuring reads design advances and canvases draw outlines.
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(impl_->Config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(impl_->Config, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return out;

  FcChar8* file = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file &&
      access(reinterpret_cast<const char*>(file), R_OK) == 0) {
    out.File.Path = reinterpret_cast<const char*>(file);
    int index = 0;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) {
      out.File.FaceIndex = index;
    }
    FcChar8* matched_family = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &matched_family) == FcResultMatch) {
      out.File.Family = reinterpret_cast<const char*>(matched_family);
    }
    // A face may carry several family names (localised ones); any may match.
    out.Substituted = true;
    std::string wanted = FontFamilyKey(family);
    for (int n = 0; FcPatternGetString(match, FC_FAMILY, n, &matched_family) == FcResultMatch;
         ++n) {
      if (FontFamilyKey(reinterpret_cast<const char*>(matched_family)) == wanted) {
        out.Substituted = false;
        break;
      }
    }
    int weight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    // fontconfig's synthetic-style rules mark a face they embolden or slant by
    // raising its weight or slant in the answer; the embolden flag and the shear
    // matrix tell that the face itself lacks the style.
    FcBool embolden = FcFalse;
    FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
    FcMatrix* matrix = nullptr;
    bool sheared = FcPatternGetMatrix(match, FC_MATRIX, 0, &matrix) == FcResultMatch && matrix &&
                   matrix->xy != 0;
    out.File.Bold = weight >= FC_WEIGHT_DEMIBOLD && !embolden;
    out.File.Italic = slant != FC_SLANT_ROMAN && !sheared;
    out.SyntheticBold = bold && !out.File.Bold;
    out.SyntheticItalic = italic && !out.File.Italic;
  }
  FcPatternDestroy(match);
  return out;
}

}  // namespace lumaro
