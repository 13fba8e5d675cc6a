// A document's link to the paragraph style collection that the editors share.
// The collection outlives documents as a rule, but either side may go first:
// the link tells the collection when the document dies (so it never keeps a
// dangling destination) and is cleared when the collection dies.
#pragma once

#include <cstdint>
#include <vector>

namespace lumaro {

class TWPRTFText;
class TWPCustomStyleCollection;

class TWPStyleLink {
 public:
  explicit TWPStyleLink(TWPRTFText* document);
  ~TWPStyleLink();
  TWPStyleLink(const TWPStyleLink&) = delete;
  TWPStyleLink& operator=(const TWPStyleLink&) = delete;

  // The attached collection, or nullptr.
  TWPCustomStyleCollection* Collection() const { return collection_; }
  // Attaches the document to `collection` (nullptr detaches).
  void Attach(TWPCustomStyleCollection* collection);
  TWPRTFText* Document() const { return document_; }
  // Process-wide unique number of the document (never reused, unlike addresses).
  uint64_t Serial() const { return serial_; }

 private:
  friend class TWPCustomStyleCollection;
  TWPRTFText* document_;
  uint64_t serial_;
  TWPCustomStyleCollection* collection_ = nullptr;
  // Collections whose destination is this document.
  std::vector<TWPCustomStyleCollection*> destinationOf_;
};

}  // namespace lumaro
