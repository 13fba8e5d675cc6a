// The key-phrase dialog of encrypted documents: one edit box whose characters stay
// hidden while "Hide keyphrase" is ticked.
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace lumaro {

class TfrmKeyphrase : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmKeyphrase(QWidget* parent = nullptr);
  ~TfrmKeyphrase() override;
  QString KeyPhrase() const;

  QLineEdit* edKeyPhrase;
  QCheckBox* chkHide;
};

}  // namespace lumaro
