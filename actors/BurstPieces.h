#pragma once
// The pieces of a pooled object that bursts apart (a level line, a broken
// cracked platform), as its template built them: kept when the object is
// first woken, put back each time it is taken from its pool again, so a
// reused object looks and behaves like a new one.
#include <array>
#include <cstddef>

#include "platform/engine/guard.h"
#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/physics/physics2d.h"

namespace skybounce {

class BurstPieces {
public:
    static constexpr size_t k_Max = 8;

    void Keep(engine::Rigidbody2D* body) {
        SB_GUARD(body && m_count < k_Max);
        const engine::Transform* t = body->transform();
        m_pieces[m_count++] = {body, t->localPosition(), t->localRotation(), body->bodyType(), body->gravityScale()};
    }

    // Active, still and where the template put them.
    void Restore() const {
        for (size_t i = 0; i < m_count; ++i) {
            const Piece& p = m_pieces[i];
            engine::Transform* t = p.body->transform();
            p.body->gameObject()->SetActive(true);
            p.body->SetBodyType(p.type);
            p.body->SetVelocity({0, 0});
            p.body->SetAngularVelocity(0);
            p.body->SetGravityScale(p.gravityScale);
            t->SetLocalPosition(p.localPosition);
            t->SetLocalRotation(p.localRotation);
        }
    }

    // None of the pieces is still active.
    bool AllGone() const {
        for (size_t i = 0; i < m_count; ++i)
            if (m_pieces[i].body->gameObject()->activeSelf()) return false;
        return true;
    }

    size_t size() const { return m_count; }
    engine::Rigidbody2D* operator[](size_t i) const { return m_pieces[i].body; }

private:
    struct Piece {
        engine::Rigidbody2D* body = nullptr;
        engine::Vec3 localPosition;
        float localRotation = 0;
        engine::RigidbodyType2D type = engine::RigidbodyType2D::Kinematic;
        float gravityScale = 1;
    };
    std::array<Piece, k_Max> m_pieces{};
    size_t m_count = 0;
};

}  // namespace skybounce
