cs_5_0
// One thread per 32 x 32 block (bx, by) = vThreadID.xy. Stores into the block's texel of light_diff
// the first non-zero ceil(|dr| + |dg| + |db|) * 230 of the block, scanning column by column, or 0.
// A block that the frame's right or bottom edge cuts is compared over its part inside the frame.

.binding t0, rgb_new, float4
.binding t1, rgb_old, float4
.binding u0, light_diff, uint
.binding cb0, DiffTexInfo
.field cb0, width, uint
.field cb0, height, uint
.field cb0, rectW, uint
.field cb0, rectH, uint

dcl_globalFlags refactoringAllowed
dcl_constantbuffer cb0[1], immediateIndexed
dcl_resource_texture2d (float,float,float,float) t0
dcl_resource_texture2d (float,float,float,float) t1
dcl_uav_typed_texture2d (uint,uint,uint,uint) u0
dcl_input vThreadID.xy
dcl_temps 5
dcl_thread_group 16, 16, 1

// r0.xy = (x0, y0)
imul null, r0.xy, vThreadID.xyxx, cb0[0].zwzz
uge r1.xy, r0.xyxx, cb0[0].xyxx
or r1.x, r1.x, r1.y
if_nz r1.x
    ret
endif
// r0.zw = (min(x0 + rectW, width), min(y0 + rectH, height))
iadd r0.zw, r0.xxxy, cb0[0].zzzw
umin r0.zw, r0.zzzw, cb0[0].xxxy

// r1.x = x, r1.y = y, r1.w = v
mov r1.x, r0.x
mov r1.w, l(0)
loop
    uge r2.x, r1.x, r0.z
    breakc_nz r2.x
    mov r1.y, r0.y
    loop
        uge r2.x, r1.y, r0.w
        breakc_nz r2.x
        mov r2.xy, r1.xyxx
        mov r2.zw, l(0, 0, 0, 0)
        ld_indexable(texture2d)(float,float,float,float) r3.xyz, r2.xyzw, t0.xyzw
        ld_indexable(texture2d)(float,float,float,float) r4.xyz, r2.xyzw, t1.xyzw
        add r3.xyz, r3.xyzx, -r4.xyzx
        add r3.x, |r3.x|, |r3.y|
        add r3.x, r3.x, |r3.z|
        round_pi r3.x, r3.x
        mul r3.x, r3.x, l(230.0)
        ftou r1.w, r3.x
        breakc_nz r1.w
        iadd r1.y, r1.y, l(1)
    endloop
    // The inner loop left r1.w non-zero only when it stopped at a difference.
    breakc_nz r1.w
    iadd r1.x, r1.x, l(1)
endloop
store_uav_typed u0.xyzw, vThreadID.xyyy, r1.wwww
ret
