/*
 * Checks that two loaded skins are the same by walking their components side by side, in the order
 * SkinChildren gives, and then comparing the drawn forms. Differences are reported as test
 * failures tagged with the component's name, and the walk goes on after them. The number returned
 * lets a caller make sure that pictures really were compared, since two skins without pictures
 * would also match.
 */
#pragma once

// Two applied skins compared component by component, picture by picture, and as drawn.

#include "skin/form.h"
#include "skin/image.h"
#include "skin/image_button.h"
#include "skin/skin_stream.h"

#include <QImage>
#include <gtest/gtest.h>

namespace kelp::test {

// Compares the stored file bytes as well as the decoded pixels, since the same file decoded in two
// ways could still give different images.
inline void ExpectSamePicture(const skin::Picture& a, const skin::Picture& b,
                              const QString& where) {
    EXPECT_EQ(a.Data(), b.Data()) << where.toStdString();
    EXPECT_EQ(a.Kind(), b.Kind()) << where.toStdString();
    EXPECT_EQ(a.Image(), b.Image()) << where.toStdString();
}

// Returns how many pictures were compared.
inline int ExpectSameSkin(skin::TuCustomForm& a, skin::TuCustomForm& b) {
    const std::vector<QObject*> left = skin::SkinChildren(a);
    const std::vector<QObject*> right = skin::SkinChildren(b);
    // A difference in number is reported here but does not end the comparison; the loop stops at
    // the shorter list, so the index stays valid in both.
    EXPECT_EQ(left.size(), right.size());
    int pictures = 0;
    for (std::size_t i = 0; i < std::min(left.size(), right.size()); ++i) {
        const auto* x = static_cast<QWidget*>(left[i]);
        const auto* y = static_cast<QWidget*>(right[i]);
        const QString where = x->objectName();
        EXPECT_EQ(x->objectName(), y->objectName());
        EXPECT_STREQ(x->metaObject()->className(), y->metaObject()->className());
        EXPECT_EQ(x->geometry(), y->geometry()) << where.toStdString();
        // Uses isHidden because the forms may not have been shown: isVisible would then be false
        // for each child, and a difference would go unseen.
        EXPECT_EQ(x->isHidden(), y->isHidden()) << where.toStdString();
        if (const auto* image = qobject_cast<const skin::TuImage*>(x)) {
            const auto* other = qobject_cast<const skin::TuImage*>(y);
            ExpectSamePicture(image->GetPicture(), other->GetPicture(), where);
            EXPECT_EQ(image->Movie() != nullptr, other->Movie() != nullptr) << where.toStdString();
            // Counts a picture once per pair, from the left skin, and leaves out empty ones;
            // ExpectSamePicture has already compared the two sides.
            pictures += image->GetPicture().IsEmpty() ? 0 : 1;
        } else if (const auto* button = qobject_cast<const skin::TuImageButton*>(x)) {
            const auto* other = qobject_cast<const skin::TuImageButton*>(y);
            // A button has a picture for each of its four states, so one button can add up to four
            // to the count.
            for (auto state :
                 {skin::TuImageButton::State::Normal, skin::TuImageButton::State::Hot,
                  skin::TuImageButton::State::Down, skin::TuImageButton::State::Disabled}) {
                ExpectSamePicture(button->GetPicture(state), other->GetPicture(state), where);
                pictures += button->GetPicture(state).IsEmpty() ? 0 : 1;
            }
        }
    }
    EXPECT_EQ(a.size(), b.size());
    // grab renders a widget without it being on the screen, so this also catches differences in
    // painting that the properties do not show.
    EXPECT_EQ(a.grab().toImage(), b.grab().toImage());
    return pictures;
}

} // namespace kelp::test
