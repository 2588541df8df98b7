#pragma once

// Choosing the game folder when the launcher does not sit in one.

#include "launcher/util/game_folder.h"
#include "skin/gui_mailbox.h"

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <atomic>
#include <optional>
#include <thread>

namespace kelp::launcher {

class TfrmDirChoose : public QDialog {
    Q_OBJECT
public:
    TfrmDirChoose(std::filesystem::path launcher, std::optional<std::filesystem::path> proposal,
                  std::vector<std::filesystem::path> drives, QWidget* parent = nullptr);
    ~TfrmDirChoose() override;

    // Adds a folder unless listed; a new one, or an existing one when asked, is selected.
    void AddFolder(const std::filesystem::path& folder, bool select);
    void StartOrStopSearch();
    bool FInSearch() const { return searching_; }

    // Set once OK was accepted.
    const std::optional<ChosenFolder>& Result() const { return result_; }

    QLabel LabCaption;
    QListWidget ListClientDirs;
    QLabel LabSearch;
    QPushButton BtnSearch;
    QPushButton BtnChoose;
    QPushButton BtnOK;
    QPushButton BtnCancel;

public slots:
    void accept() override;
    void reject() override;

signals:
    void SearchFinished();

private:
    void ChooseManually();
    void SearchEnded();

    std::filesystem::path launcher_;
    std::optional<std::filesystem::path> proposal_;
    std::vector<std::filesystem::path> drives_;
    std::optional<ChosenFolder> result_;
    bool searching_ = false;
    std::atomic_bool searchBreak_{false};
    skin::GuiMailbox found_; // what the search hands to the dialog
    std::jthread search_;
};

// The game folder for this start: the launcher's own when it is one, else the player's choice.
// nullopt when the player cancelled.
std::optional<ChosenFolder> SearchGameFolder(const std::filesystem::path& launcher,
                                             const std::string& title);

} // namespace kelp::launcher
