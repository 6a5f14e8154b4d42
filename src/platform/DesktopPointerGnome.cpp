// GIO first: its headers name struct members "signals", which Qt defines as a macro.
#include <gio/gio.h>

#include "platform/DesktopPointer.h"

#include <QByteArray>

namespace {

constexpr char kSchemaId[] = "org.gnome.desktop.peripherals.mouse";
constexpr char kSpeed[] = "speed";
constexpr char kAccelProfile[] = "accel-profile";
constexpr char kDoubleClick[] = "double-click";

class GnomePointer final : public DesktopPointer {
public:
    // Takes the schema reference.
    explicit GnomePointer(GSettingsSchema* schema)
        : m_settings(g_settings_new_full(schema, nullptr, nullptr)),
          m_hasProfile(g_settings_schema_has_key(schema, kAccelProfile)),
          m_hasDoubleClick(g_settings_schema_has_key(schema, kDoubleClick)) {
        g_settings_schema_unref(schema);
    }
    ~GnomePointer() override { g_object_unref(m_settings); }
    GnomePointer(const GnomePointer&) = delete;
    GnomePointer& operator=(const GnomePointer&) = delete;

    DesktopKind Kind() const override { return DesktopKind::Gnome; }

    PointerCapabilities Capabilities() const override {
        PointerCapabilities caps;
        caps.speed = true;
        caps.precision = m_hasProfile;
        caps.doubleClick = m_hasDoubleClick;
        caps.unavailableTextKey = QStringLiteral("pointer_unavailable_gnome");
        return caps;
    }

    PointerValues Read() override {
        PointerValues values;
        values.speed =
            PointerUnits::PanelSpeedFromLibinput(g_settings_get_double(m_settings, kSpeed));
        if (m_hasProfile)
            values.precision = Profile() != "flat";
        if (m_hasDoubleClick)
            values.doubleClick =
                PointerUnits::ClampDoubleClick(g_settings_get_int(m_settings, kDoubleClick));
        return values;
    }

    bool Apply(const PointerValues& values) override {
        bool ok = true;
        if (values.speed)
            ok &= g_settings_set_double(m_settings, kSpeed,
                                        PointerUnits::LibinputSpeedFromPanel(*values.speed)) != 0;
        if (values.precision && m_hasProfile) {
            // 'default' is the device's own choice, adaptive for mice: left alone when
            // acceleration stays on.
            const QByteArray current = Profile();
            if (!*values.precision && current != "flat")
                ok &= g_settings_set_string(m_settings, kAccelProfile, "flat") != 0;
            else if (*values.precision && current == "flat")
                ok &= g_settings_set_string(m_settings, kAccelProfile, "adaptive") != 0;
        }
        if (values.doubleClick && m_hasDoubleClick)
            ok &= g_settings_set_int(m_settings, kDoubleClick,
                                     PointerUnits::ClampDoubleClick(*values.doubleClick)) != 0;
        return ok;
    }

private:
    QByteArray Profile() const {
        gchar* text = g_settings_get_string(m_settings, kAccelProfile);
        const QByteArray profile(text);
        g_free(text);
        return profile;
    }

    GSettings* m_settings;
    bool m_hasProfile;
    bool m_hasDoubleClick;
};

} // namespace

std::unique_ptr<DesktopPointer> MakeGnomePointer(const QString& schemaDir) {
    // g_settings_new() aborts the program on a missing schema, so look it up first.
    GSettingsSchemaSource* source = nullptr;
    if (schemaDir.isEmpty()) {
        source = g_settings_schema_source_get_default();
        if (!source)
            return nullptr;
        g_settings_schema_source_ref(source);
    } else {
        source = g_settings_schema_source_new_from_directory(schemaDir.toLocal8Bit().constData(),
                                                             nullptr, FALSE, nullptr);
        if (!source)
            return nullptr;
    }
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, kSchemaId, TRUE);
    g_settings_schema_source_unref(source);
    if (!schema)
        return nullptr;
    if (!g_settings_schema_has_key(schema, kSpeed)) {
        g_settings_schema_unref(schema);
        return nullptr;
    }
    return std::make_unique<GnomePointer>(schema);
}
