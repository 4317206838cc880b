#pragma once
// The maker's product settings shown by the about box: one place for the contact texts, so the
// address shown and the address opened are always the same.

#include <QString>

namespace ProductInfo {
inline const QString Maker = QStringLiteral("Oru Products, Inc.");
inline const QString SoftwareTitle = QStringLiteral("Kestra/Fin Plug-In Version 1.12");
inline const QString SupportEmail = QStringLiteral("support@oruproducts.example.com");
inline const QString WebAddress = QStringLiteral("https://www.oruproducts.example.com/kestrafin");
inline const QString Phone = QStringLiteral("+1 (555) 010-4420");
inline const QString PartNumber = QStringLiteral("Part No. ORU-KF-0112");
inline const QString LegalNotice =
    QStringLiteral("Copyright \u00A9 Oru Products, Inc. All rights reserved.");
}  // namespace ProductInfo
