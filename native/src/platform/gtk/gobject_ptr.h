/*
 * Deleters that let std::unique_ptr own GObject references, g_malloc'd strings and GVariant
 * references. Each deleter releases its value with the matching GLib call when the owning pointer
 * is reset or destroyed.
 */
#pragma once
// Owning pointers for GObject and GLib values.

#include <glib-object.h>

#include <memory>

namespace vt::platform::gtk {

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};

template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFreeDeleter {
    void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

struct VariantUnref {
    void operator()(GVariant* value) const {
        if (value) g_variant_unref(value);
    }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

}  // namespace vt::platform::gtk
