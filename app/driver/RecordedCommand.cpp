#include "app/driver/RecordedCommand.h"

#include <iomanip>

#include "app/foundation/CDRecord.h"
#include "platform/core/Files.h"
#include "platform/core/Text.h"
#include "platform/media/Mp3Decoder.h"

CommandMode::Reply recordedCommand(std::ostream& out) {
    const auto records = CDRecord::getOrderedByCreateTime();
    if (records.empty()) out << "no recordings\n";
    for (const auto& record : records) {
        out << core::escapeControlCharacters(record->display_name().value_or("(unnamed)")) << ": ";
        if (record->isConvertingMp3()) {
            out << "converting\n";
            continue;
        }
        if (!record->hasConvertMp3().value_or(false)) {
            out << "not converted\n";
            continue;
        }
        const std::string mp3 = record->audio_path().value_or("");
        if (mp3.empty() || !core::files::exists(mp3)) {
            out << "converted, MP3 missing\n";
            continue;
        }
        auto pcm = media::Mp3Decoder::decodeFile(mp3);
        if (!pcm) {
            out << "converted, MP3 does not decode\n";
            continue;
        }
        out << "converted, MP3 " << std::fixed << std::setprecision(1) << pcm->duration() << " s\n";
    }
    return {};
}
