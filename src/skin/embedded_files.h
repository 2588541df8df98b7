#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace kelp::skin {

// One file a generated launcher carries: where it came from on the operator's machine and
// where it goes below the player's game folder.
class TEmbeddedFileItem : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QString FileName; // full path on the authoring machine
    QString Path;     // folder below the game folder; "$" stands for the resource folder
    bool ZLib = false;
    bool Replace = false;
};

class TEmbeddedFiles : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    TEmbeddedFileItem* Add();
    int Count() const { return static_cast<int>(items_.size()); }
    TEmbeddedFileItem* Items(int index) const {
        return items_.at(static_cast<std::size_t>(index)).get();
    }
    void Delete(int index);      // out of range: nothing
    void Move(int from, int to); // out of range: nothing
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TEmbeddedFileItem>> items_;
};

} // namespace kelp::skin
