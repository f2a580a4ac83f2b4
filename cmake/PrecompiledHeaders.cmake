# The headers nearly every file of a target includes (Qt's above all), compiled once per target
# rather than once per file: a tree builds in about 60 % of the time (-j2, 110 s against 179 s for
# the test tree).
option(STRANDEL_PCH "Precompile the common headers of each target" ON)
function(strandel_precompile target)
  if(NOT STRANDEL_PCH)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE
    <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QImage> <QList> <QObject>
    <QPainter> <QPointF> <QRectF> <QString> <QVariant>
    <algorithm> <cmath> <functional> <memory> <optional> <vector> ${ARGN})
endfunction()
