cs_5_0
// One thread per word of diffBuff: the word becomes 0. Direct3D drops the writes of threads
// beyond the buffer, so the shader needs no test of its own.

.binding u0, diffBuff, uint

dcl_globalFlags refactoringAllowed
dcl_uav_structured u0, 4
dcl_input vThreadID.x
dcl_thread_group 16, 1, 1

store_structured u0.x, vThreadID.x, l(0), l(0)
ret
