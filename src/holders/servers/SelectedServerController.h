#pragma once

#include "api/Address.h"

#include <QObject>

class SettingsStore;

/**
 * @brief The server the user picked last, or the automatic entry "FAST"; restored at start and
 * saved under "per_address" whenever a new one is picked.
 */
class SelectedServerController : public QObject
{
    Q_OBJECT

public:
    explicit SelectedServerController(SettingsStore &settings, QObject *parent = nullptr);

    /** Start-up step. */
    void start() { restoreSelection(); }

    const Address &selected() const { return m_selected; }
    /** Makes `address` the selection and saves it without waiting for the write. */
    void selectServer(const Address &address);
    /** Reads the saved selection; an unreadable one is logged and the automatic entry stays. */
    void restoreSelection();
    /**
     * Whether the user has not yet been shown where to choose ("isFirstUse"; absent or unreadable
     * counts as true); marks it shown without waiting for the write.
     */
    bool takeFirstUse();

Q_SIGNALS:
    void selectedChanged();

private:
    SettingsStore &m_settings;
    Address m_selected = Address::automatic(true);
};
