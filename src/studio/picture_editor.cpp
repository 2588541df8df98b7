#include "studio/picture_editor.h"

#include "skin/reflect.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace kelp::studio {
namespace {

// A launcher carries every picture of its skin; a file this large is a mistake, not a picture.
constexpr qint64 kMaxPictureFile = 64 * 1024 * 1024;

const QString kNone = QStringLiteral("(None)");
const QString kMessageCaption = QStringLiteral("提示");

bool Kept(skin::Picture::Format format) {
    // the formats the skin's picture classes stand for; another image Qt happens to read
    // would be stored under a class it does not belong to
    using F = skin::Picture::Format;
    return format == F::Png || format == F::Jpeg || format == F::Gif || format == F::Bmp;
}

skin::Picture Decode(const Bytes& data) {
    skin::Picture picture = skin::Picture::FromFile(data);
    if (!picture.IsEmpty() && !Kept(picture.Kind()))
        throw skin::PropertyError("the picture is no PNG, JPEG, GIF or BMP file");
    return picture;
}

} // namespace

// The sunken panel: the picture centred, scaled down to fit when larger, else "(None)".
class TcxGDIPictureView : public QFrame {
public:
    explicit TcxGDIPictureView(QWidget* parent)
        : QFrame(parent) {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setMinimumSize(40, 40);
    }

    void SetImage(const QImage& image) {
        image_ = image;
        update();
    }
    QString Caption() const { return image_.isNull() ? kNone : QString(); }

protected:
    void paintEvent(QPaintEvent* event) override {
        QFrame::paintEvent(event);
        QPainter painter(this);
        const QRect box = contentsRect();
        if (image_.isNull()) {
            painter.drawText(box, Qt::AlignCenter, kNone);
            return;
        }
        QSize size = image_.size();
        if (size.width() > box.width() || size.height() > box.height())
            size.scale(box.size(), Qt::KeepAspectRatio);
        QRect target(QPoint(), size);
        target.moveCenter(box.center());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image_);
    }

private:
    QImage image_;
};

QString TcxGDIPictureEditor::LoadFilter() {
    return QStringLiteral("All (*.jpg *.jpeg *.gif *.bmp *.png);;JPEG Image File (*.jpg);;"
                          "JPEG Image File (*.jpeg);;GIF files (*.gif);;Bitmaps (*.bmp);;"
                          "PNG files (*.png)");
}

TcxGDIPictureEditor::Prompts TcxGDIPictureEditor::DefaultPrompts() {
    return {
        [](QWidget* parent, const QString& filter) {
            return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
        },
        [](QWidget* parent) { return QFileDialog::getSaveFileName(parent); },
        [](QWidget* parent, const QString& text) {
            QMessageBox::warning(parent, kMessageCaption, text, QMessageBox::Ok);
        },
    };
}

TcxGDIPictureEditor::TcxGDIPictureEditor(const QString& caption, const Bytes& picture,
                                         QWidget* parent, Prompts prompts)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , FPicture(Decode(picture))
    , prompts_(std::move(prompts)) {
    setWindowTitle(caption);
    setSizeGripEnabled(true);
    setMinimumSize(200, 220);

    view_ = new TcxGDIPictureView(this);
    view_->setObjectName(QStringLiteral("Panel"));
    view_->SetImage(FPicture.Image());
    btnLoad_ = new QPushButton(QStringLiteral("&Load..."), this);
    btnLoad_->setObjectName(QStringLiteral("btnLoad"));
    btnSave_ = new QPushButton(QStringLiteral("Save &As..."), this);
    btnSave_->setObjectName(QStringLiteral("btnSave"));
    btnClear_ = new QPushButton(QStringLiteral("&Delete"), this);
    btnClear_->setObjectName(QStringLiteral("btnClear"));
    btnOk_ = new QPushButton(QStringLiteral("OK"), this);
    btnOk_->setObjectName(QStringLiteral("btnOk"));
    btnOk_->setDefault(true);
    btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton* button : {btnLoad_, btnSave_, btnClear_})
        button->setAutoDefault(false); // Enter confirms; it does not open a file dialog
    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameStyle(QFrame::HLine | QFrame::Sunken);

    auto* tools = new QVBoxLayout; // the layouts are owned by the dialog's layout
    tools->addWidget(btnLoad_);
    tools->addWidget(btnSave_);
    tools->addWidget(btnClear_);
    tools->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(view_, 1);
    top->addLayout(tools);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnOk_);
    bottom->addWidget(btnCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(bevel);
    layout->addLayout(bottom);
    resize(368, 326);

    connect(btnLoad_, &QPushButton::clicked, this, &TcxGDIPictureEditor::LoadClicked);
    connect(btnSave_, &QPushButton::clicked, this, &TcxGDIPictureEditor::SaveClicked);
    connect(btnClear_, &QPushButton::clicked, this, &TcxGDIPictureEditor::Clear);
    connect(btnOk_, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
    // the button states are also refreshed whenever the clipboard changes
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
            &TcxGDIPictureEditor::RefreshButtons);
    RefreshButtons();
}

TcxGDIPictureEditor::~TcxGDIPictureEditor() = default;

std::optional<Bytes> TcxGDIPictureEditor::Execute(const QString& caption, const Bytes& picture,
                                                  QWidget* parent) {
    TcxGDIPictureEditor dialog(caption, picture, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Picture();
}

QString TcxGDIPictureEditor::PanelCaption() const {
    return view_->Caption();
}

bool TcxGDIPictureEditor::Load(const QString& fileName) {
    QFile file(fileName);
    const QString shown = QFileInfo(fileName).fileName();
    if (!file.open(QIODevice::ReadOnly)) {
        prompts_.inform(this,
                        QStringLiteral("无法打开文件\"%1\"：%2").arg(shown, file.errorString()));
        return false;
    }
    if (file.size() > kMaxPictureFile) {
        prompts_.inform(this, QStringLiteral("文件\"%1\"太大，不能作为图片").arg(shown));
        return false;
    }
    const QByteArray data = file.read(kMaxPictureFile + 1);
    if (data.size() > kMaxPictureFile || file.error() != QFileDevice::NoError) {
        prompts_.inform(this,
                        QStringLiteral("无法读取文件\"%1\"：%2").arg(shown, file.errorString()));
        return false;
    }
    try {
        skin::Picture picture = Decode(Bytes(data.begin(), data.end()));
        if (picture.IsEmpty())
            throw skin::PropertyError("the file is empty");
        FPicture = std::move(picture);
    } catch (const skin::PropertyError&) {
        prompts_.inform(
            this, QStringLiteral("文件\"%1\"不是可读取的图片（JPEG、GIF、BMP或PNG）").arg(shown));
        return false;
    }
    view_->SetImage(FPicture.Image());
    RefreshButtons();
    return true;
}

bool TcxGDIPictureEditor::SaveAs(const QString& fileName) {
    QSaveFile file(fileName);
    const Bytes& data = FPicture.Data();
    const bool written =
        file.open(QIODevice::WriteOnly) &&
        file.write(reinterpret_cast<const char*>(data.data()), static_cast<qint64>(data.size())) ==
            static_cast<qint64>(data.size()) &&
        file.commit();
    RefreshButtons();
    if (!written)
        prompts_.inform(this, QStringLiteral("无法保存文件\"%1\"：%2")
                                  .arg(QFileInfo(fileName).fileName(), file.errorString()));
    return written;
}

void TcxGDIPictureEditor::Clear() {
    FPicture.Clear();
    view_->SetImage(QImage());
    RefreshButtons();
}

void TcxGDIPictureEditor::LoadClicked() {
    const QString name = prompts_.chooseLoad(this, LoadFilter());
    if (!name.isEmpty())
        Load(name);
}

void TcxGDIPictureEditor::SaveClicked() {
    if (IsEmpty())
        return;
    const QString name = prompts_.chooseSave(this);
    if (!name.isEmpty())
        SaveAs(name);
}

void TcxGDIPictureEditor::RefreshButtons() {
    btnSave_->setEnabled(!IsEmpty());
    btnClear_->setEnabled(!IsEmpty());
    view_->update();
}

} // namespace kelp::studio
