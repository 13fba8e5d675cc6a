// The list of format readers and writers beyond plain text.
#include "formats/WPFormatsRegistry.h"

#include "formats/WPReadHT.h"
#include "formats/WPWrtHT.h"
#include "formats/WPwrtRTF.h"
#include "formats/WpReader.h"
#include "model/WPFormCtl.h"

namespace lumaro {

// Registers factories for the RTF and HTML readers and writers under their class names in the
// given registry, while form control classes go to the object class registry singleton instead.
// EnsureStandardFormats calls it within its std::call_once block, after the plain-text reader and
// writer.
void RegisterMoreFormats(TWPIOClassRegistry& registry) {
  registry.RegisterReader("TWPRTFReader", [] { return std::make_unique<TWPRTFReader>(); });
  registry.RegisterWriter("TWPRTFWriter", [] { return std::make_unique<TWPRTFWriter>(); });
  registry.RegisterReader("TWPHTMLReader", [] { return std::make_unique<TWPHTMLReader>(); });
  registry.RegisterWriter("TWPHTMLWriter", [] { return std::make_unique<TWPHTMLWriter>(); });
  RegisterFormControlClasses(TWPObjectClassRegistry::Instance());
}

}  // namespace lumaro
