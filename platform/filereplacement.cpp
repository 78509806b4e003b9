#include "filereplacement.h"

#include <QFile>

std::optional<ReplacementFailure> replaceFiles(const std::vector<FileMove>& moves, const RenameFunction& rename)
{
    struct Done {
        const FileMove* move;
        bool setAside;
        bool placed;
    };
    std::vector<Done> done;
    const auto rollBack = [&](ReplacementFailure failure) {
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            const bool removed = !it->placed || QFile::remove(it->move->target);
            if (it->setAside ? !rename(it->move->aside, it->move->target) : !removed)
                failure.stuck.push_back(*it->move);
        }
        return failure;
    };
    for (const FileMove& move : moves) {
        Done step{&move, false, false};
        if (QFile::exists(move.target)) {
            if (!rename(move.target, move.aside))
                return rollBack({move.target, true, {}});
            step.setAside = true;
        }
        done.push_back(step);
        if (!move.staged.isEmpty()) {
            if (!rename(move.staged, move.target))
                return rollBack({move.target, false, {}});
            done.back().placed = true;
        }
    }
    return std::nullopt;
}
