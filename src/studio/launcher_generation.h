#pragma once

#include "base/bytes.h"
#include "format/launcher/launcher_writer.h"
#include "format/launcher/source_review.h"

#include <QString>

#include <optional>

class QWidget;

namespace kelp::studio {

// The launcher template: the given file; else the login program beside this one, where an
// installed SkinStudio finds it; else the one built together with it. Empty when none exists.
QString FindLoginTemplate(const QString& given);

struct GenerationResult {
    std::optional<GeneratedLauncher> made; // nothing when it failed or was cancelled
    QString error;                         // why it failed; empty when cancelled or done
};

// Makes the launcher on a worker thread, as the command line does, while a progress dialog
// shows how far the embedded files have come and lets the operator stop; the window stays
// responsive. A stopped or failed generation leaves no file, as does one whose embedded files
// the consent does not cover.
GenerationResult GenerateWithProgress(QWidget* parent, const QString& templateFile,
                                      const Bytes& skinDocument, const QString& listText,
                                      const QString& target, const SourceConsent& consent);

} // namespace kelp::studio
