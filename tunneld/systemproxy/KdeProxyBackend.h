#pragma once

#include "SystemProxyBackend.h"

#include <QString>

/**
 * @brief KDE Plasma's proxy settings: the group "Proxy Settings" of kioslaverc, read and written
 * with KDE's own kreadconfig/kwriteconfig, after which running KDE applications are told to
 * read it again.
 */
class KdeProxyBackend : public SystemProxyBackend
{
public:
    /** The KDE tools found on the PATH (version 6 before 5); none when KDE's tools are missing. */
    static std::optional<KdeProxyBackend> find();

    std::string name() const override { return "kde"; }
    ProxyValues proxyValues(LocalProxyPorts ports) const override;
    std::optional<ProxyValues> read(const std::vector<std::string> &keys, std::string &error) override;
    std::string write(const ProxyValues &values) override;

protected:
    std::string checkValue(const std::string &key, const std::string &value) const override;

private:
    KdeProxyBackend(QString readTool, QString writeTool);
    /** Runs a tool with an argument list (never a shell); its output, or none with `error` set. */
    std::optional<QByteArray> run(const QString &tool, const QStringList &arguments, std::string &error) const;

    QString m_readTool;
    QString m_writeTool;
};
