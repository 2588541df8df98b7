// What the designer needs of the reflection tables beyond whole documents: single components,
// the name row, collection editing, and getters that read back what was set.

#include "base/format_error.h"
#include "format/stream/skin_names.h"
#include "skin/form.h"
#include "skin/labels.h"
#include "skin/skin_classes.h"
#include "skin/skin_stream.h"

#include <gtest/gtest.h>

namespace kelp::test {
namespace {

namespace c = skin::classes;

// Compares by position, so the registration order must match the shared list as well as the names.
// The size check stops the test first, which keeps the index inside both lists.
TEST(Reflection, ClassNamesComeFromTheSharedList) {
    const auto registered = c::Registered();
    ASSERT_EQ(registered.size(), skin_names::kRegisteredClasses.size());
    for (std::size_t i = 0; i < registered.size(); ++i)
        EXPECT_EQ(registered[i]->name, skin_names::kRegisteredClasses[i]);
    EXPECT_TRUE(c::TuCustomForm().FindProp(skin_names::EmbeddedFiles));
}

TEST(Reflection, SettersAndGettersAgree) {
    auto form = skin::NewSkinForm();
    auto label = c::TuLable().create(form.get());
    const skin::PropInfo* height = skin::StoredProperty(c::TuLable(), "Font.Height");
    // Takes both signs, because the getter must return the stored number itself; one worked out
    // again from a pixel size would lose the sign.
    for (std::int64_t h : {-12, 15, 20, -9}) {
        height->set(*label, h);
        EXPECT_EQ(height->get(*label), skin::Value(h)) << h;
    }
    const skin::PropInfo* textHeight = c::TuForm().FindProp("TextHeight");
    textHeight->set(*form, std::int64_t{17});
    EXPECT_EQ(textHeight->get(*form), skin::Value(std::int64_t{17}));

    // The name has a property of its own outside the class tables, and setting it sets the
    // QObject's object name, as the last check shows.
    const skin::PropInfo& name = c::NameProperty();
    name.set(*label, std::string("Title"));
    EXPECT_EQ(name.get(*label), skin::Value(std::string("Title")));
    EXPECT_EQ(label->objectName(), "Title");
}

TEST(Reflection, EmbeddedFilesAreRemovedAndMoved) {
    auto form = skin::NewSkinForm();
    const skin::PropInfo* files = c::TuForm().FindProp("EmbeddedFiles");
    const skin::PropInfo* path = c::TEmbeddedFileItem().FindProp("Path");
    for (const char* p : {"a", "b", "c"})
        path->set(*files->collection.add(*form), std::string(p));
    // Joins the paths in collection order, so one short string shows both which items are left and
    // how they are ordered.
    auto paths = [&] {
        std::string out;
        for (QObject* item : files->collection.items(*form))
            out += std::get<std::string>(path->get(*item));
        return out;
    };
    // The item is taken out and put in at index 2 of what remains: "abc" becomes "bca", not the
    // swapped "cba".
    files->collection.move(*form, 0, 2);
    EXPECT_EQ(paths(), "bca");
    files->collection.move(*form, 2, 5); // out of range: nothing
    // Index 1 of "bca" is "c". The result "ba" also shows that the move before it changed nothing.
    files->collection.remove(*form, 1);
    EXPECT_EQ(paths(), "ba");
    // An index below zero is ignored, as an index past the end is in move.
    files->collection.remove(*form, -1);
    EXPECT_EQ(paths(), "ba");
}

TEST(Reflection, SingleComponentsTravelAlone) {
    auto from = skin::NewSkinForm();
    auto made = c::TuLable().create(from.get());
    // The label is a child of `from`, which deletes it, so the pointer returned by create gives up
    // its ownership here.
    auto& label = static_cast<skin::TuLable&>(*made.release());
    label.setObjectName("Title");
    label.setText("欢迎");
    label.setGeometry(5, 6, 70, 16);
    StreamObject stored = skin::WriteSkinComponent(label);
    EXPECT_EQ(stored.className, "TuLable");
    EXPECT_EQ(stored.name, "Title");

    auto to = skin::NewSkinForm();
    // The component that is read must take over design mode from the form it is read into, which
    // the Designing check below relies on.
    to->SetDesigning(true);
    skin::LoadReport report;
    QObject& read = skin::ReadSkinComponent(stored, *to, *to, report);
    EXPECT_TRUE(report.skipped.empty());
    EXPECT_EQ(read.parent(), to.get());
    EXPECT_TRUE(skin::AsComponent(&read)->Designing());
    // Compares whole streams, so a property that was lost or changed on the way shows up even
    // though no check names it.
    EXPECT_EQ(WriteComponentStream(skin::WriteSkinComponent(read)),
              WriteComponentStream(skin::WriteSkinComponent(label)));

    // an unknown class anywhere leaves nothing of the component behind
    stored.children.push_back(StreamObject{});
    // The class of the label itself is fine and only its child is unknown, so reading fails after
    // work on the label could have begun.
    stored.children.back().className = "TBogus";
    // Counted with the label from the first read already in place; the failed read must leave
    // neither a second label nor any other child.
    const auto before = to->children().size();
    EXPECT_THROW(skin::ReadSkinComponent(stored, *to, *to, report), FormatError);
    EXPECT_EQ(to->children().size(), before);
}

} // namespace
} // namespace kelp::test
