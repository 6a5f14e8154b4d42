// Keys reached from code: a lookup, a key joined from two strings, a numbered key.
QString Title() {
    return GetText(QStringLiteral("no_device_title"));
}
QString Waiting() {
    return QStringLiteral("no_device_title") + QStringLiteral("_receiver");
}
QString Stage(int n) {
    return QStringLiteral("status_text_%1").arg(n);
}
