/*
 * Describes the stored properties of a server, an update item and a protected file as static
 * tables. The shared XML reader and writer go through StoredProperties to reach an object's
 * accessors, so no class here parses or formats anything itself. Entry order decides element order
 * in the output, and entry names have to match those in stored documents.
 */
#include "format/serverlist/server_items.h"

namespace kelp {

using PK = PropertyKind;

std::span<const PropertyInfo> TServerItem::StoredProperties() const {
    using T = TServerItem;
    // Port and ImageIndex are bounded only by the 32-bit integer range, so the table does not
    // reject a negative port. Enable is written only when false.
    static const PropertyInfo kProperties[] = {
        props::String<T, &T::Name, &T::SetName>("Name"),
        props::Integer<T, &T::Port, &T::SetPort, int>("Port", INT32_MIN, INT32_MAX),
        props::String<T, &T::Host, &T::SetHost>("Host"),
        props::String<T, &T::ServerName, &T::SetServerName>("ServerName"),
        props::String<T, &T::GroupName, &T::SetGroupName>("GroupName"),
        props::String<T, &T::Key, &T::SetKey>("Key", PK::AnsiString),
        props::String<T, &T::DisplayName, &T::SetDisplayName>("DisplayName"),
        props::Integer<T, &T::ImageIndex, &T::SetImageIndex, int>("ImageIndex", INT32_MIN,
                                                                  INT32_MAX),
        props::Boolean<T, &T::Enable, &T::SetEnable>("Enable", true),
    };
    return kProperties;
}

std::span<const PropertyInfo> TUpdateItem::StoredProperties() const {
    using T = TUpdateItem;
    // Zip, DownKind and DownType have no declared default and are written each time. The
    // identifier lists must follow the ordinals of their enumerations, because the highest ordinal
    // is taken from the list's size: three identifiers allow 0 to 2.
    static const PropertyInfo kProperties[] = {
        props::String<T, &T::Name, &T::SetName>("Name"),
        props::String<T, &T::Url, &T::SetUrl>("Url"),
        props::String<T, &T::Code, &T::SetCode>("Code"),
        props::Boolean<T, &T::Zip, &T::SetZip>("Zip"),
        props::String<T, &T::FileName, &T::SetFileName>("FileName"),
        props::String<T, &T::Path, &T::SetPath>("Path"),
        props::Enumeration<T, &T::DownKind, &T::SetDownKind, TupDownKind>("DownKind",
                                                                          kUpDownKindIdentifiers),
        props::Enumeration<T, &T::DownType, &T::SetDownType, TutDownType>("DownType",
                                                                          kDownTypeIdentifiers),
        props::Boolean<T, &T::Enable, &T::SetEnable>("Enable", true),
    };
    return kProperties;
}

std::span<const PropertyInfo> TSecurityFile::StoredProperties() const {
    using T = TSecurityFile;
    // None of these strings sets writeEmpty, so an empty one produces no element.
    static const PropertyInfo kProperties[] = {
        props::String<T, &T::Name, &T::SetName>("Name"),
        props::String<T, &T::FileName, &T::SetFileName>("FileName"),
        props::String<T, &T::Password, &T::SetPassword>("Password"),
    };
    return kProperties;
}

} // namespace kelp
