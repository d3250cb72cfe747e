#pragma once
// The renderer's shaders (GLSL ES 3.00, renderer-internal). What changes
// from draw to draw (matrices, the material colour) is a vertex-stage
// uniform: llvmpipe copies the fragment stage's constants for every draw in
// which they change, which made a colour per draw cost about four times the
// draw itself. Every fragment
// shader writes premultiplied colour, and blending is ONE, ONE_MINUS_SRC_ALPHA
// throughout: straight-alpha pictures are premultiplied here, render targets
// already are, and writing alpha 0 makes the same blend additive.

namespace engine::glsl {

// Meshes and trails come in variants, built from one source with a line of
// defines after the version line (see GlMeshPrograms): TEXTURED (0: the
// material has no picture, so nothing is sampled), BLEND (0 opaque, 1
// transparent, 2 additive) and TWO_SIDED (lit back faces get their own
// light). llvmpipe runs both sides of every branch for every pixel, so a
// choice made per draw is a variant, not an if.
//
// Light is worked out per vertex. The meshes are flat-shaded boxes and
// wedges whose faces have one normal, where that is exactly the per-pixel
// result; it takes a normalisation and a dot product out of every pixel.
inline constexpr const char* kMeshVersion = "#version 300 es\n";

// Vertex layout shared by meshes and trails: position 0, normal 1, uv 2, colour 3.
inline constexpr const char* kMeshVertexBody = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uMvp;
uniform mat3 uNormalMatrix;
uniform vec4 uColor;
uniform int uLit;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec4 vColor;
#if TEXTURED
out vec2 vUv;
#endif
#if TWO_SIDED
out vec3 vBackColor;
#endif
void main() {
    gl_Position = uMvp * vec4(aPosition, 1.0);
    vec4 c = aColor * uColor;
    vColor = c;
#if TWO_SIDED
    vBackColor = c.rgb;
#endif
    if (uLit != 0) {
        vec3 n = normalize(uNormalMatrix * aNormal);
        vColor.rgb = c.rgb * (uAmbient + uLightColor * max(dot(n, uToLight), 0.0));
#if TWO_SIDED
        vBackColor = c.rgb * (uAmbient + uLightColor * max(dot(-n, uToLight), 0.0));
#endif
    }
#if TEXTURED
    vUv = aUv;
#endif
}
)";

inline constexpr const char* kMeshFragmentBody = R"(
precision mediump float;
in vec4 vColor;
#if TEXTURED
in vec2 vUv;
uniform sampler2D uTexture;
#endif
#if TWO_SIDED
in vec3 vBackColor;
#endif
out vec4 fragColor;
void main() {
    vec4 c = vColor;
#if TWO_SIDED
    if (!gl_FrontFacing) c.rgb = vBackColor;
#endif
#if TEXTURED
    c *= texture(uTexture, vUv);
#endif
#if BLEND == 0
    fragColor = vec4(c.rgb, 1.0);
#elif BLEND == 1
    fragColor = vec4(c.rgb * c.a, c.a);
#else
    fragColor = vec4(c.rgb * c.a, 0.0);
#endif
}
)";

// One instance per particle: centre and size 1, colour 2; the quad corner is 0.
inline constexpr const char* kParticleVertex = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCenterSize;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
uniform mat4 uModel;
uniform vec3 uRight;
uniform vec3 uUp;
uniform vec4 uColor;
out vec2 vUv;
out vec4 vColor;
void main() {
    vec3 center = (uModel * vec4(aCenterSize.xyz, 1.0)).xyz;
    vec3 p = center + (uRight * aCorner.x + uUp * aCorner.y) * aCenterSize.w;
    gl_Position = uViewProjection * vec4(p, 1.0);
    vUv = vec2(aCorner.x + 0.5, 0.5 - aCorner.y);
    vColor = aColor * uColor;
}
)";

inline constexpr const char* kParticleFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform int uBlend;
out vec4 fragColor;
void main() {
    vec4 c = texture(uTexture, vUv) * vColor;
    fragColor = vec4(c.rgb * c.a, uBlend == 2 ? 0.0 : c.a);
}
)";

// UI: positions in drawable pixels, origin top-left. The colour leaves the
// vertex stage premultiplied.
inline constexpr const char* kUiVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0, 0.0, 1.0);
    vUv = aUv;
    vColor = vec4(aColor.rgb * aColor.a, aColor.a);
}
)";

// A uv below zero marks a plain-colour quad, so it can join the draw call of
// whatever picture comes before or after it. The picture is sampled either
// way, where its mip level is well defined, and the choice is a select, not
// a branch. Straight-alpha pictures are premultiplied here; render targets
// (kUiPremultipliedFragment) already are.
inline constexpr const char* kUiFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    vec4 t = texture(uTexture, vUv);
    t = vUv.x < -0.5 ? vec4(1.0) : vec4(t.rgb * t.a, t.a);
    fragColor = t * vColor;
}
)";

inline constexpr const char* kUiPremultipliedFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    vec4 t = texture(uTexture, vUv);
    t = vUv.x < -0.5 ? vec4(1.0) : t;
    fragColor = t * vColor;
}
)";

} // namespace engine::glsl
