cs_5_0
// One thread per word k of block row by, (k, by) = vThreadID.xy. Bit i of the word is set when
// diffTex holds a non-zero value at (32k + i, by); the scan stops after column texWidth. Word k of
// block row by is stored at by * buffWidth + k.

.binding u0, diffTex, uint
.binding u1, diffBuff, uint
.binding cb0, DiffTexInfo
.field cb0, buffWidth, uint
.field cb0, buffHeight, uint
.field cb0, texWidth, uint
.field cb0, texStep, uint

dcl_globalFlags refactoringAllowed
dcl_constantbuffer cb0[1], immediateIndexed
dcl_uav_typed_texture2d (uint,uint,uint,uint) u0
dcl_uav_structured u1, 4
dcl_input vThreadID.xy
dcl_temps 3
dcl_thread_group 16, 16, 1

uge r0.xy, vThreadID.xyxx, cb0[0].xyxx
or r0.x, r0.x, r0.y
if_nz r0.x
    ret
endif

// r0.x = 32k, r0.y = i, r0.z = bits; r1.xy = (x, by), the texel to read
ishl r0.x, vThreadID.x, l(5)
mov r0.y, l(0)
mov r0.z, l(0)
mov r1.y, vThreadID.y
loop
    uge r0.w, r0.y, l(32)
    breakc_nz r0.w
    iadd r1.x, r0.x, r0.y
    ult r0.w, cb0[0].z, r1.x
    breakc_nz r0.w
    ld_uav_typed_indexable(texture2d)(uint,uint,uint,uint) r2.x, r1.xyyy, u0.xyzw
    ult r2.x, l(0), r2.x
    ishl r2.y, l(1), r0.y
    and r2.x, r2.x, r2.y
    or r0.z, r0.z, r2.x
    iadd r0.y, r0.y, l(1)
endloop
imad r0.w, vThreadID.y, cb0[0].x, vThreadID.x
store_structured u1.x, r0.w, l(0), r0.z
ret
