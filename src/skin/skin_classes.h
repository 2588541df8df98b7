#pragma once

// The reflection table of every skin class, and the registry the reader creates them from.

#include "skin/reflect.h"

#include <span>
#include <string_view>

namespace kelp::skin::classes {

// Not registered: the platform's bases and nested property classes.
const ClassInfo& TControl();
const ClassInfo& TFont();
const ClassInfo& TMargins();
const ClassInfo& TSizeConstraints();
const ClassInfo& TForm();
const ClassInfo& TEmbeddedFileItem();

const ClassInfo& TuImageButton();
const ClassInfo& TuURLButton();
const ClassInfo& TuStartBtton();
const ClassInfo& TuMinimizeButton();
const ClassInfo& TuCloseButton();
const ClassInfo& TuConfigButton();
const ClassInfo& TuRegisterButton();
const ClassInfo& TuChangePassButton();
const ClassInfo& TuGetBackPassButton();
const ClassInfo& TuWebBrowser();
const ClassInfo& TuCurProgressBar();
const ClassInfo& TuAllProgressBar();
const ClassInfo& TuLable();
const ClassInfo& TuInfLable();
const ClassInfo& TuImage();
const ClassInfo& TuTreeView();
const ClassInfo& TuServerCombobox();
const ClassInfo& TuCustomForm();
const ClassInfo& TuForm();

// The component's name as a property: the designer lists and edits it with the others, though
// the stream keeps it in the object's header, never among the properties.
const PropInfo& NameProperty();

// The eighteen registered classes, in registration order.
std::span<const ClassInfo* const> Registered();
// Exact class name, as the platform's class registry matches it; nullptr when unknown.
const ClassInfo* FindClass(std::string_view name);

} // namespace kelp::skin::classes
