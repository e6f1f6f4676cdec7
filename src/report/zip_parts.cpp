#include "report/zip_parts.h"

#include <QFile>
#include <zip.h>

namespace tx::report {

std::optional<ZipParts> read_zip(const QString& path) {
    int err = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!zip)
        return std::nullopt;
    ZipParts parts;
    bool ok = true;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count && ok; ++i) {
        zip_stat_t st;
        if (zip_stat_index(zip, i, 0, &st) != 0) {
            ok = false;
            break;
        }
        std::string name = st.name;
        if (!name.empty() && name.back() == '/')
            continue;
        zip_file_t* f = zip_fopen_index(zip, i, 0);
        if (!f) {
            ok = false;
            break;
        }
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        ok = zip_fread(f, data.data(), st.size) == zip_int64_t(st.size);
        zip_fclose(f);
        parts.push_back({std::move(name), std::move(data)});
    }
    zip_discard(zip);
    if (!ok)
        return std::nullopt;
    return parts;
}

std::optional<QByteArray> write_zip(const ZipParts& parts) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        return std::nullopt;
    zip_source_keep(buffer);
    zip_t* zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!zip) {
        zip_source_free(buffer);
        return std::nullopt;
    }
    bool ok = true;
    for (const ZipPart& p : parts) {
        // The parts outlive zip_close, so libzip may read them in place.
        zip_source_t* s = zip_source_buffer(zip, p.data.constData(), zip_uint64_t(p.data.size()), 0);
        const zip_int64_t index = s ? zip_file_add(zip, p.name.c_str(), s, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            zip_source_free(s);
            ok = false;
            break;
        }
        // The fastest deflate level: sheet XML compresses well at any level,
        // and a large report should not wait on the compressor.
        zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    }
    if (!ok || zip_close(zip) != 0) {
        zip_discard(zip);
        zip_source_free(buffer);
        return std::nullopt;
    }
    QByteArray out;
    zip_stat_t st;
    if (zip_source_stat(buffer, &st) == 0 && zip_source_open(buffer) == 0) {
        out.resize(qsizetype(st.size));
        ok = zip_source_read(buffer, out.data(), st.size) == zip_int64_t(st.size);
        zip_source_close(buffer);
    } else {
        ok = false;
    }
    zip_source_free(buffer);
    if (!ok)
        return std::nullopt;
    return out;
}

} // namespace tx::report
