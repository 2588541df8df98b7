#pragma once

// The dialog of one state picture of an image button (and of an image's picture): load, save
// or clear it. The picture is kept as the bytes of the file it came from, so a PNG stays a PNG.

#include "base/bytes.h"
#include "skin/picture.h"

#include <QDialog>

#include <functional>
#include <optional>

class QPushButton;

namespace kelp::studio {

class TcxGDIPictureView;

class TcxGDIPictureEditor : public QDialog {
    Q_OBJECT
public:
    // The dialogs the editor opens, replaceable so that tests answer them.
    struct Prompts {
        // The file to load or to save to; empty: cancelled.
        std::function<QString(QWidget* parent, const QString& filter)> chooseLoad;
        std::function<QString(QWidget* parent)> chooseSave;
        std::function<void(QWidget* parent, const QString& text)> inform;
    };
    static Prompts DefaultPrompts();

    // The open dialog's filter: everything the editor loads, then each kind on its own.
    static QString LoadFilter();

    // picture: a picture file's bytes, or empty. Raises skin::PropertyError for bytes that
    // are no picture the editor keeps, rather than showing nothing and losing them on OK.
    TcxGDIPictureEditor(const QString& caption, const Bytes& picture, QWidget* parent = nullptr,
                        Prompts prompts = DefaultPrompts());
    ~TcxGDIPictureEditor() override;

    // Modal session: the edited picture's file bytes (empty: no picture) when confirmed.
    static std::optional<Bytes> Execute(const QString& caption, const Bytes& picture,
                                        QWidget* parent);

    const Bytes& Picture() const { return FPicture.Data(); }
    bool IsEmpty() const { return FPicture.IsEmpty(); }
    // "(None)" while empty, else nothing: the picture speaks for itself.
    QString PanelCaption() const;

    // A PNG, JPEG, GIF or BMP file becomes the picture as it is; anything else, or a file that
    // cannot be read, is refused with a message and the picture stays.
    bool Load(const QString& fileName);
    // Writes the picture's bytes unchanged; false, with a message, when that fails.
    bool SaveAs(const QString& fileName);
    void Clear();

    QPushButton* btnLoad() const { return btnLoad_; }
    QPushButton* btnSave() const { return btnSave_; }
    QPushButton* btnClear() const { return btnClear_; }
    QPushButton* btnOk() const { return btnOk_; }
    QPushButton* btnCancel() const { return btnCancel_; }

private:
    void LoadClicked();
    void SaveClicked();
    void RefreshButtons();

    skin::Picture FPicture;
    Prompts prompts_;
    TcxGDIPictureView* view_ = nullptr; // the widgets are owned by the dialog
    QPushButton* btnLoad_ = nullptr;
    QPushButton* btnSave_ = nullptr;
    QPushButton* btnClear_ = nullptr;
    QPushButton* btnOk_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
};

} // namespace kelp::studio
