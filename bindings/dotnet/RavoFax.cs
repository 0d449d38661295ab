// RavoFax.cs - the RavoFax fax module for .NET hosts (C# 6, .NET Framework
// 4.5 or later, Mono, .NET). Add this one file to the host's project.
//
// Native: the 30 exports as they are, with the records of RavoFax.h.
// FaxSession and its types: the same module in .NET terms, with exceptions,
// lists and events.
//
// What a host must know (docs/guide.md, "Hosts in other languages"):
// - Every export is cdecl: each import below says so, as the default of
//   32-bit Windows (StdCall) would leave the stack wrong after every call.
// - Texts are CP949 bytes, in and out. No import returns a string, so the
//   runtime never frees the module's buffer. File paths are CP949 on
//   Windows and the system's UTF-8 bytes elsewhere.
// - Arrays the module hands out go back through VelomaFreeList; event
//   records stay in the module, are copied out and then removed.
// - Positions and list records are pointer-sized: 4 bytes on 32-bit Windows,
//   8 on 64-bit Linux.
// - Call the module from one thread at a time. Events arrive on the fax
//   client library's threads; off Windows FaxSession queues them and hands
//   them over on the thread that calls WaitEvent.
using System;
using System.Collections.Concurrent;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.InteropServices;
using System.Text;

namespace RavoFax
{
    // Every code of the module's table, as RAVOFAX_ERR_... in RavoFax.h.
    public static class FaxError
    {
        public const int Ok = 0;
        // The service's codes
        public const int SocketWrite = -1;
        public const int ServerLink = 1;
        public const int NoSubject = 2;
        public const int DataLength = 3;
        public const int Attachment = 4;
        public const int DataCheck = 5;
        public const int QueueFull = 6;
        public const int Balance = 7;
        public const int Suspended = 9;
        public const int Other = 16;
        public const int Password = 17;
        public const int NoData = 18;
        public const int FileNotExist = 20;
        public const int NotConnected = 21;
        public const int Resources = 22;
        public const int Night = 23;
        public const int Auth = 25;
        public const int NoFile = 32;
        public const int CustomerFormat = 33;
        public const int Other34 = 34;
        public const int Date = 35;
        public const int CallbackNumber = 36;
        public const int CallbackUrl = 37;
        public const int TextMessage = 38;
        public const int Upload = 39;
        public const int ReplayCount = 40;
        public const int AnnouncementType = 41;
        public const int HeaderFile = 48;
        public const int TailFile = 49;
        public const int SenderLink = 97;
        public const int Other153 = 153;
        // The module's own codes
        public const int NotLoggedIn = 3500;
        public const int Parameter = 3501;
        public const int AlreadyLoggedIn = 3502;
        public const int NotInitialized = 3600;
        public const int FunctionNotFound = 3601;
        public const int ConfNotFound = 3602;
        public const int LibNotFound = 3603;
        public const int LibNotLoaded = 3604;
        public const int OutOfMemory = 3605;
        public const int AlreadyRegistered = 3700;
    }

    public static class Native
    {
        const string Lib = "RavoFax"; // RavoFax.dll, libRavoFax.so
        const CallingConvention Cdecl = CallingConvention.Cdecl;

        // The records, byte for byte as the module writes them: ints and
        // CP949 texts (up to the first NUL) at the offsets of RavoFax.h,
        // noted beside each field. The layout is sequential with the size
        // stated, as an explicit one cannot hold the byte arrays at these
        // offsets without unsafe code.
        [StructLayout(LayoutKind.Sequential, Pack = 4, Size = 70)]
        public struct tag_FAX_DEST_ADDR
        {
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 50)] public byte[] szName;  // 0
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 20)] public byte[] szFaxNumber;  // 50
        }

        [StructLayout(LayoutKind.Sequential, Pack = 4, Size = 388)]
        public struct tag_FAX_JOBID_INFO
        {
            public int nJobId;  // 0
            public int nSubJobId;  // 4
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 256)] public byte[] szSubject;  // 8
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 20)] public byte[] szSendTime;  // 264
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 20)] public byte[] szFaxNum;  // 284
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 20)] public byte[] szFeeNum;  // 304
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 50)] public byte[] szName;  // 324
            public int nResult;  // 376
            public int nCurNo;  // 380
            public int nTotal;  // 384
        }

        [StructLayout(LayoutKind.Sequential, Pack = 4, Size = 316)]
        public struct tag_FAX_JOB_STATUS_INFO
        {
            public int nMsgId;  // 0
            public int nJobId;  // 4
            public int nSubJobId;  // 8
            public int nJobType;  // 12
            public int nReportType;  // 16
            public int nResultCode;  // 20
            public int nResultCnt;  // 24
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 256)] public byte[] szSubject;  // 28
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 20)] public byte[] szSendTime;  // 284
            public int nTotalCnt;  // 304
            public int nSuccessCnt;  // 308
            public int nErrorCnt;  // 312
        }

        [StructLayout(LayoutKind.Sequential, Pack = 4, Size = 80)]
        public struct tag_FAX_MBN_INFO
        {
            public int nMsgId;  // 0
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 20)] public byte[] szSendNum;  // 4
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 20)] public byte[] szRecvNum;  // 24
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 20)] public byte[] szRecvTime;  // 44
            public int nPages;  // 64
            public int bIsOpen;  // 68
            public int nCurrentNo;  // 72
            public int nTotalNo;  // 76
        }

        [StructLayout(LayoutKind.Sequential, Pack = 4, Size = 664)]
        public struct tag_FAX_SEND_DETAIL_INFO
        {
            public int nJobType;  // 0
            public int nJobId;  // 4
            public int nSubJobId;  // 8
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 64)] public byte[] szDestAddr;  // 12
            public int nRetCode;  // 76
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 20)] public byte[] szStartTime;  // 80
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 20)] public byte[] szEndTime;  // 100
            public int nDuration;  // 120
            public int nPages;  // 124
            public int nFee;  // 128
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 512)] public byte[] szRecvFile;  // 132
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 20)] public byte[] szRecvId;  // 644
        }

        [StructLayout(LayoutKind.Sequential, Pack = 4, Size = 648)]
        public struct tag_FAX_RECV_DETAIL_INFO
        {
            public int nMbnNo;  // 0
            public int nJobId;  // 4
            public int nSubJobId;  // 8
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 64)] public byte[] szSndAddr;  // 12
            public int nRetCode;  // 76
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 20)] public byte[] szStartTime;  // 80
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 20)] public byte[] szEndTime;  // 100
            public int nDuration;  // 120
            public int nPages;  // 124
            public int nFee;  // 128
            [MarshalAs(UnmanagedType.ByValArray, SizeConst = 512)] public byte[] szRecvFile;  // 132
            public int nMsgId;  // 644
        }

        // The shape of all three list records (tag_FAX_DEST_ADDR_LIST,
        // tag_FAX_JOBID_LIST, tag_FAX_MBN_INFO_LIST): a count and the
        // address of the module's array, pointer-aligned, so 8 bytes on
        // 32-bit and 16 on 64-bit.
        [StructLayout(LayoutKind.Sequential)]
        public struct FaxList
        {
            public int nCount;
            public IntPtr pArray;
        }

        // Off Windows the event "window" is a struct RavoFaxWindow* whose
        // post function the module calls on the fax client library's threads.
        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        public delegate void RavoFaxWindowPost(IntPtr self, uint uMsg, UIntPtr wParam, IntPtr lParam);

        // Texts are NUL-terminated byte arrays (FaxText.Bytes makes them),
        // or null where the header allows a null text. Positions
        // (RAVOFAX_POS) are the bits of the event message's lParam.
        [DllImport(Lib, CallingConvention = Cdecl)] public static extern int VelomaFaxInit(byte[] szFaxLibDir);
        [DllImport(Lib, CallingConvention = Cdecl)] public static extern int VelomaIsInit();
        [DllImport(Lib, CallingConvention = Cdecl)] public static extern void VelomaFaxExit();
        [DllImport(Lib, CallingConvention = Cdecl)]
        public static extern int VelomaFaxLogin(int nBindValue1, int nBindValue2, byte[] szUserId, byte[] szSessionId);
        [DllImport(Lib, CallingConvention = Cdecl)] public static extern void VelomaFaxLogout();
        [DllImport(Lib, CallingConvention = Cdecl)]
        public static extern int VelomaFaxSend(int nMsgId, int nJobType, int nFeeType, byte[] szSubject, byte[] szFilePath,
                                               out int pnRetMsgId, out int pnRetJobId, out int pnRetJobType,
                                               out int pnRetPages);
        [DllImport(Lib, CallingConvention = Cdecl)]
        public static extern int VelomaFaxReserve(int nMsgId, int nJobType, int nFeeType, byte[] szSubject,
                                                  byte[] szFilePath, byte[] szReserveTime, out int pnRetMsgId,
                                                  out int pnRetJobId, out int pnRetJobType, out int pnRetPages);
        [DllImport(Lib, CallingConvention = Cdecl)] public static extern int VelomaFaxCancel(int nJobId, int nSubJobId);
        [DllImport(Lib, CallingConvention = Cdecl)]
        public static extern int VelomaFaxJobList(int nPageLines, int nPageIndex, byte[] szStartTime, byte[] szEndTime,
                                                  ref FaxList pJobIdList);
        [DllImport(Lib, CallingConvention = Cdecl)] public static extern int VelomaFaxJobInfo(int nJobId, int nSubJobId);
        // pJobStatusInfo: 316 bytes of the caller's, read with Marshal.PtrToStructure.
        [DllImport(Lib, CallingConvention = Cdecl)]
        public static extern int VelomaFaxJobStatusInfo(int nJobId, IntPtr pJobStatusInfo);
        [DllImport(Lib, CallingConvention = Cdecl)] public static extern int VelomaFaxMbnInfo(int nMbnArg);
        [DllImport(Lib, CallingConvention = Cdecl)]
        public static extern int VelomaFaxMbnNew(int nPageLines, int nPageIndex, byte[] szStartTime, byte[] szEndTime,
                                                 ref FaxList pMbnInfoList);
        [DllImport(Lib, CallingConvention = Cdecl)]
        public static extern int VelomaFaxConfig(int nUseInfoMail, byte[] szMail, int nUseInfoSms, byte[] szSms,
                                                 int nUseInfoMobile, byte[] szMobile);
        [DllImport(Lib, CallingConvention = Cdecl)] public static extern void VelomaFreeList(ref FaxList pList);
        [DllImport(Lib, CallingConvention = Cdecl)] public static extern int VelomaAddFaxNumber(byte[] szName, byte[] szFaxNumber);
        [DllImport(Lib, CallingConvention = Cdecl)] public static extern int VelomaClearFaxNumber();
        [DllImport(Lib, CallingConvention = Cdecl)] public static extern void VelomaFaxRmvSendDetail(IntPtr posDetail);
        [DllImport(Lib, CallingConvention = Cdecl)] public static extern void VelomaFaxRmvRecvDetail(IntPtr posDetail);
        [DllImport(Lib, CallingConvention = Cdecl)] public static extern int VelomaFaxLastErrorCode();
        // The module's own buffer: copy it (FaxText.FromNative), never free it.
        [DllImport(Lib, CallingConvention = Cdecl)] public static extern IntPtr VelomaFaxLastErrorMsg();
        // pSendDetailInfo / pRecvDetailInfo: 664 / 648 bytes of the caller's.
        [DllImport(Lib, CallingConvention = Cdecl)]
        public static extern int VelomaFaxSendDetailInfo(IntPtr posDetail, IntPtr pSendDetailInfo);
        [DllImport(Lib, CallingConvention = Cdecl)]
        public static extern int VelomaFaxRecvDetailInfo(IntPtr posDetail, IntPtr pRecvDetailInfo);
        [DllImport(Lib, CallingConvention = Cdecl)] public static extern int VelomaFaxReSend(int nJobId, int nSubJobId);
        [DllImport(Lib, CallingConvention = Cdecl)]
        public static extern int VelomaFaxMbnList(int nPageLines, int nPageIndex, int nStartTime, int nEndTime,
                                                  ref FaxList pMbnInfoList);
        // hWnd: a window handle on Windows, a struct RavoFaxWindow* elsewhere.
        [DllImport(Lib, CallingConvention = Cdecl)] public static extern void VelomaFaxSendEvent(IntPtr hWnd, uint uMsg);
        [DllImport(Lib, CallingConvention = Cdecl)] public static extern void VelomaFaxRecvEvent(IntPtr hWnd, uint uMsg);
        [DllImport(Lib, CallingConvention = Cdecl)] public static extern int VelomaGetFaxNumbers(ref FaxList pDestAddrList);
        [DllImport(Lib, CallingConvention = Cdecl)] public static extern int VelomaFaxGetNumberCount();
        [DllImport(Lib, CallingConvention = Cdecl)] public static extern void VelomaFaxDebug(int nDebug);
    }

    // CP949 texts and the system's paths.
    public static class FaxText
    {
        static Encoding s_cp949;

        public static bool OnWindows
        {
            get { return Environment.OSVersion.Platform == PlatformID.Win32NT; }
        }

        public static Encoding Cp949
        {
            get
            {
                if (s_cp949 == null) s_cp949 = LoadCp949();
                return s_cp949;
            }
        }

        static Encoding LoadCp949()
        {
            try
            {
                return Encoding.GetEncoding(949);
            }
            catch (Exception)
            {
            }
            // .NET (Core) has the code pages in a provider of their own.
            Type provider = Type.GetType("System.Text.CodePagesEncodingProvider, System.Text.Encoding.CodePages");
            PropertyInfo instance = provider != null ? provider.GetProperty("Instance") : null;
            if (instance != null)
            {
                Encoding.RegisterProvider((EncodingProvider)instance.GetValue(null, null));
                return Encoding.GetEncoding(949);
            }
            throw new NotSupportedException("code page 949 is not available: on Mono install its CJK encodings " +
                                            "(I18N.CJK), on .NET reference System.Text.Encoding.CodePages");
        }

        // A text as the module takes it: CP949 bytes and a NUL; null stays null.
        public static byte[] Bytes(string text)
        {
            return text == null ? null : Terminated(Cp949.GetBytes(text));
        }

        // A file or folder path: CP949 on Windows, the system's UTF-8 bytes elsewhere.
        public static byte[] PathBytes(string path)
        {
            if (path == null) return null;
            return Terminated(OnWindows ? Cp949.GetBytes(path) : Encoding.UTF8.GetBytes(path));
        }

        static byte[] Terminated(byte[] b)
        {
            byte[] t = new byte[b.Length + 1];
            Buffer.BlockCopy(b, 0, t, 0, b.Length);
            return t;
        }

        // A field of a record: the bytes up to the first NUL, decoded.
        public static string FromField(byte[] field)
        {
            if (field == null) return "";
            int n = Array.IndexOf(field, (byte)0);
            return Cp949.GetString(field, 0, n < 0 ? field.Length : n);
        }

        // The bytes at a text pointer of the module's, copied.
        public static byte[] CopyNative(IntPtr text)
        {
            if (text == IntPtr.Zero) return new byte[0];
            int n = 0;
            while (Marshal.ReadByte(text, n) != 0) n++;
            byte[] b = new byte[n];
            Marshal.Copy(text, b, 0, n);
            return b;
        }

        public static string FromNative(IntPtr text)
        {
            return Cp949.GetString(CopyNative(text));
        }
    }

    // A call the module refused: its code and its message.
    public class RavoFaxException : Exception
    {
        public RavoFaxException(string call, int code, byte[] rawMessage)
            : base(call + " failed: " + code + " " + FaxText.Cp949.GetString(rawMessage))
        {
            Call = call;
            Code = code;
            RawMessage = rawMessage;
        }

        public string Call { get; private set; }
        public int Code { get; private set; }
        // The module's CP949 message as it gave it.
        public byte[] RawMessage { get; private set; }
        public string FaxMessage
        {
            get { return FaxText.Cp949.GetString(RawMessage); }
        }

        // The module's last error, for a call that answered 0.
        public static RavoFaxException Last(string call)
        {
            return new RavoFaxException(call, Native.VelomaFaxLastErrorCode(),
                                        FaxText.CopyNative(Native.VelomaFaxLastErrorMsg()));
        }
    }

    public sealed class Destination
    {
        public Destination(string name, string number)
        {
            Name = name;
            Number = number;
        }
        public string Name { get; private set; }
        public string Number { get; private set; }
    }

    public sealed class Submission
    {
        public int MsgId { get; internal set; }
        public int JobId { get; internal set; }
        public int JobType { get; internal set; }
        public int Pages { get; internal set; }
    }

    public sealed class JobItem
    {
        public int JobId { get; internal set; }
        public int SubJobId { get; internal set; }
        public string Subject { get; internal set; }
        public string SendTime { get; internal set; }
        public string FaxNumber { get; internal set; }
        public string FeeNumber { get; internal set; }
        public string Name { get; internal set; }
        public int Result { get; internal set; }
        // Running number of the item in the whole list, and the list's length.
        public int CurrentNo { get; internal set; }
        public int Total { get; internal set; }
    }

    public sealed class JobStatus
    {
        public int MsgId { get; internal set; }
        public int JobId { get; internal set; }
        public int SubJobId { get; internal set; }
        public int JobType { get; internal set; }
        public int ReportType { get; internal set; }
        public int ResultCode { get; internal set; }
        public int ResultCount { get; internal set; }
        public string Subject { get; internal set; }
        public string SendTime { get; internal set; }
        public int TotalCount { get; internal set; }
        public int SuccessCount { get; internal set; }
        public int ErrorCount { get; internal set; }
    }

    public sealed class MailItem
    {
        public int MsgId { get; internal set; }
        public string Sender { get; internal set; }
        public string Recipient { get; internal set; }
        public string ReceivedAt { get; internal set; }
        public int Pages { get; internal set; }
        public bool Opened { get; internal set; }
        public int CurrentNo { get; internal set; }
        public int Total { get; internal set; }
    }

    public abstract class FaxEvent
    {
        public int JobId { get; internal set; }
        public int SubJobId { get; internal set; }
        public int ResultCode { get; internal set; }
        public string StartTime { get; internal set; }
        public string EndTime { get; internal set; }
        public int Duration { get; internal set; }
        public int Pages { get; internal set; }
        public int Fee { get; internal set; }
        // The fax image's download address, empty when there is none.
        public string RecvFile { get; internal set; }
    }

    // One destination's outcome (ResultCode 0: sent).
    public sealed class SendResult : FaxEvent
    {
        public int JobType { get; internal set; }
        public string Destination { get; internal set; }
        public string ReceiptId { get; internal set; }
    }

    public sealed class ReceivedFax : FaxEvent
    {
        public int MailboxNo { get; internal set; }
        public int MsgId { get; internal set; }
        public string Sender { get; internal set; }
    }

    // The module's one session: FaxSession.Open loads the fax client library
    // and logs in, Dispose stops the events, logs out and unloads it. The
    // module has one client per process, so one session is open at a time.
    public sealed class FaxSession : IDisposable
    {
        public const uint DefaultSendMessage = 0x8001; // WM_APP + 1
        public const uint DefaultRecvMessage = 0x8002;

        static readonly object s_lock = new object();
        static FaxSession s_open;

        readonly uint m_sendMsg;
        readonly uint m_recvMsg;
        bool m_disposed;

        FaxSession(uint sendMsg, uint recvMsg)
        {
            m_sendMsg = sendMsg;
            m_recvMsg = recvMsg;
        }

        // libDir holds lumioCLIB.dll and lumio.conf (null: the current
        // directory). On Windows pass the window that is to receive the
        // event messages and call TakeEvent from its window procedure;
        // elsewhere leave it out and call WaitEvent.
        public static FaxSession Open(string libDir, string userId, string sessionId, int bindValue1 = 0,
                                      int bindValue2 = 0, IntPtr window = default(IntPtr),
                                      uint sendMessage = DefaultSendMessage, uint recvMessage = DefaultRecvMessage)
        {
            lock (s_lock)
            {
                if (s_open != null) throw new InvalidOperationException("a RavoFax session is open already");
                if (window == IntPtr.Zero)
                {
                    if (FaxText.OnWindows) throw new ArgumentException("on Windows the events need a window", "window");
                    window = EventWindow.Handle;
                }
                if (Native.VelomaFaxInit(FaxText.PathBytes(libDir)) == 0) throw RavoFaxException.Last("VelomaFaxInit");
                // Before the login: a result can arrive before a send returns.
                Native.VelomaFaxSendEvent(window, sendMessage);
                Native.VelomaFaxRecvEvent(window, recvMessage);
                if (Native.VelomaFaxLogin(bindValue1, bindValue2, FaxText.Bytes(userId), FaxText.Bytes(sessionId)) == 0)
                {
                    RavoFaxException e = RavoFaxException.Last("VelomaFaxLogin");
                    StopEvents();
                    Native.VelomaFaxExit();
                    throw e;
                }
                s_open = new FaxSession(sendMessage, recvMessage);
                return s_open;
            }
        }

        public void Dispose()
        {
            lock (s_lock)
            {
                if (m_disposed) return;
                m_disposed = true;
                // No more posts once these return; the logout discards what was not read.
                StopEvents();
                Native.VelomaFaxLogout();
                Native.VelomaFaxExit();
                EventWindow.Clear();
                s_open = null;
            }
        }

        static void StopEvents()
        {
            Native.VelomaFaxSendEvent(IntPtr.Zero, 0);
            Native.VelomaFaxRecvEvent(IntPtr.Zero, 0);
        }

        void Alive()
        {
            if (m_disposed) throw new ObjectDisposedException("FaxSession");
        }

        static void Ok(int result, string call)
        {
            if (result == 0) throw RavoFaxException.Last(call);
        }

        // Switches the module's log (FAX_LOG/SelmFax.log under the library's folder).
        public void Debug(bool on)
        {
            Alive();
            Native.VelomaFaxDebug(on ? 1 : 0);
        }

        // --- submission ---

        // Replaces the module's destination list.
        public void SetDestinations(IEnumerable<Destination> to)
        {
            Alive();
            Native.VelomaClearFaxNumber();
            foreach (Destination d in to)
                Ok(Native.VelomaAddFaxNumber(FaxText.Bytes(d.Name), FaxText.Bytes(d.Number)), "VelomaAddFaxNumber");
        }

        public IReadOnlyList<Destination> Destinations()
        {
            Alive();
            Native.FaxList list = new Native.FaxList();
            Ok(Native.VelomaGetFaxNumbers(ref list), "VelomaGetFaxNumbers");
            return ReadList<Native.tag_FAX_DEST_ADDR, Destination>(
                ref list, r => new Destination(FaxText.FromField(r.szName), FaxText.FromField(r.szFaxNumber)));
        }

        // Sends filePath now to every destination given.
        public Submission Send(IEnumerable<Destination> to, string subject, string filePath, int msgId = 0,
                               int jobType = 1, int feeType = 0)
        {
            SetDestinations(to);
            int m, j, t, p;
            Ok(Native.VelomaFaxSend(msgId, jobType, feeType, FaxText.Bytes(subject), FaxText.PathBytes(filePath), out m,
                                    out j, out t, out p),
               "VelomaFaxSend");
            return new Submission { MsgId = m, JobId = j, JobType = t, Pages = p };
        }

        // As Send, for the time reserveTime (YYYYMMDDhhmm).
        public Submission Reserve(IEnumerable<Destination> to, string subject, string filePath, string reserveTime,
                                  int msgId = 0, int jobType = 1, int feeType = 0)
        {
            SetDestinations(to);
            int m, j, t, p;
            Ok(Native.VelomaFaxReserve(msgId, jobType, feeType, FaxText.Bytes(subject), FaxText.PathBytes(filePath),
                                       FaxText.Bytes(reserveTime), out m, out j, out t, out p),
               "VelomaFaxReserve");
            return new Submission { MsgId = m, JobId = j, JobType = t, Pages = p };
        }

        public void Cancel(int jobId, int subJobId)
        {
            Alive();
            Ok(Native.VelomaFaxCancel(jobId, subJobId), "VelomaFaxCancel");
        }

        public void Resend(int jobId, int subJobId)
        {
            Alive();
            Ok(Native.VelomaFaxReSend(jobId, subJobId), "VelomaFaxReSend");
        }

        // --- queries ---

        // One page (up to 32 items) of the sent jobs between two times
        // YYYYMMDD[hh[mm[ss]]] (null: open).
        public IReadOnlyList<JobItem> JobList(int pageLines = 32, int pageIndex = 1, string start = null,
                                              string end = null)
        {
            Alive();
            Native.FaxList list = new Native.FaxList();
            Ok(Native.VelomaFaxJobList(pageLines, pageIndex, FaxText.Bytes(start), FaxText.Bytes(end), ref list),
               "VelomaFaxJobList");
            return ReadList<Native.tag_FAX_JOBID_INFO, JobItem>(ref list, JobFrom);
        }

        // Every page of the job list, in order.
        public IEnumerable<JobItem> AllJobs(string start = null, string end = null)
        {
            return Pages(page => JobList(32, page, start, end), j => j.CurrentNo, j => j.Total);
        }

        public bool JobInfo(int jobId, int subJobId)
        {
            Alive();
            return Native.VelomaFaxJobInfo(jobId, subJobId) != 0;
        }

        public JobStatus JobStatusInfo(int jobId)
        {
            Alive();
            Native.tag_FAX_JOB_STATUS_INFO r = Record<Native.tag_FAX_JOB_STATUS_INFO>(
                space => Native.VelomaFaxJobStatusInfo(jobId, space), "VelomaFaxJobStatusInfo");
            return new JobStatus
            {
                MsgId = r.nMsgId, JobId = r.nJobId, SubJobId = r.nSubJobId, JobType = r.nJobType,
                ReportType = r.nReportType, ResultCode = r.nResultCode, ResultCount = r.nResultCnt,
                Subject = FaxText.FromField(r.szSubject), SendTime = FaxText.FromField(r.szSendTime),
                TotalCount = r.nTotalCnt, SuccessCount = r.nSuccessCnt, ErrorCount = r.nErrorCnt
            };
        }

        // One page of the received faxes between two dates YYYYMMDD (0: open).
        public IReadOnlyList<MailItem> Mailbox(int pageLines = 32, int pageIndex = 1, int start = 0, int end = 0)
        {
            Alive();
            Native.FaxList list = new Native.FaxList();
            Ok(Native.VelomaFaxMbnList(pageLines, pageIndex, start, end, ref list), "VelomaFaxMbnList");
            return ReadList<Native.tag_FAX_MBN_INFO, MailItem>(ref list, MailFrom);
        }

        public IEnumerable<MailItem> AllMail(int start = 0, int end = 0)
        {
            return Pages(page => Mailbox(32, page, start, end), m => m.CurrentNo, m => m.Total);
        }

        // One page of the faxes not yet opened, between two times as JobList takes them.
        public IReadOnlyList<MailItem> NewMail(int pageLines = 32, int pageIndex = 1, string start = null,
                                               string end = null)
        {
            Alive();
            Native.FaxList list = new Native.FaxList();
            Ok(Native.VelomaFaxMbnNew(pageLines, pageIndex, FaxText.Bytes(start), FaxText.Bytes(end), ref list),
               "VelomaFaxMbnNew");
            return ReadList<Native.tag_FAX_MBN_INFO, MailItem>(ref list, MailFrom);
        }

        // Marks a received fax opened.
        public void MarkOpened(int msgId)
        {
            Alive();
            Ok(Native.VelomaFaxMbnInfo(msgId), "VelomaFaxMbnInfo");
        }

        // Notification settings; the service takes all three at once.
        public void Notify(bool useMail, string mail, bool useSms, string sms, bool useMobile, string mobile)
        {
            Alive();
            Ok(Native.VelomaFaxConfig(useMail ? 1 : 0, FaxText.Bytes(mail), useSms ? 1 : 0, FaxText.Bytes(sms),
                                      useMobile ? 1 : 0, FaxText.Bytes(mobile)),
               "VelomaFaxConfig");
        }

        // --- events ---

        // Off Windows: the next send result or received fax, read and removed
        // on the calling thread, or null when none came within the timeout.
        public FaxEvent WaitEvent(TimeSpan timeout)
        {
            Alive();
            DateTime until = DateTime.UtcNow + timeout;
            while (true)
            {
                TimeSpan left = until - DateTime.UtcNow;
                EventWindow.Posted p;
                if (!EventWindow.Queue.TryTake(out p, left > TimeSpan.Zero ? left : TimeSpan.Zero)) return null;
                FaxEvent e = TakeEvent(p.Message, p.Position);
                if (e != null) return e;
            }
        }

        // The record announced by an event message (msg and lParam as the
        // window procedure got them), read and removed; null for another
        // message or a record that is gone.
        public FaxEvent TakeEvent(uint msg, IntPtr lParam)
        {
            Alive();
            if (msg == m_sendMsg)
            {
                Native.tag_FAX_SEND_DETAIL_INFO r;
                if (!TryRecord(space => Native.VelomaFaxSendDetailInfo(lParam, space), out r)) return null;
                Native.VelomaFaxRmvSendDetail(lParam);
                return new SendResult
                {
                    JobType = r.nJobType, JobId = r.nJobId, SubJobId = r.nSubJobId,
                    Destination = FaxText.FromField(r.szDestAddr), ResultCode = r.nRetCode,
                    StartTime = FaxText.FromField(r.szStartTime), EndTime = FaxText.FromField(r.szEndTime),
                    Duration = r.nDuration, Pages = r.nPages, Fee = r.nFee, RecvFile = FaxText.FromField(r.szRecvFile),
                    ReceiptId = FaxText.FromField(r.szRecvId)
                };
            }
            if (msg == m_recvMsg)
            {
                Native.tag_FAX_RECV_DETAIL_INFO r;
                if (!TryRecord(space => Native.VelomaFaxRecvDetailInfo(lParam, space), out r)) return null;
                Native.VelomaFaxRmvRecvDetail(lParam);
                return new ReceivedFax
                {
                    MailboxNo = r.nMbnNo, JobId = r.nJobId, SubJobId = r.nSubJobId,
                    Sender = FaxText.FromField(r.szSndAddr), ResultCode = r.nRetCode,
                    StartTime = FaxText.FromField(r.szStartTime), EndTime = FaxText.FromField(r.szEndTime),
                    Duration = r.nDuration, Pages = r.nPages, Fee = r.nFee, RecvFile = FaxText.FromField(r.szRecvFile),
                    MsgId = r.nMsgId
                };
            }
            return null;
        }

        // --- records ---

        static JobItem JobFrom(Native.tag_FAX_JOBID_INFO r)
        {
            return new JobItem
            {
                JobId = r.nJobId, SubJobId = r.nSubJobId, Subject = FaxText.FromField(r.szSubject),
                SendTime = FaxText.FromField(r.szSendTime), FaxNumber = FaxText.FromField(r.szFaxNum),
                FeeNumber = FaxText.FromField(r.szFeeNum), Name = FaxText.FromField(r.szName), Result = r.nResult,
                CurrentNo = r.nCurNo, Total = r.nTotal
            };
        }

        static MailItem MailFrom(Native.tag_FAX_MBN_INFO r)
        {
            return new MailItem
            {
                MsgId = r.nMsgId, Sender = FaxText.FromField(r.szSendNum), Recipient = FaxText.FromField(r.szRecvNum),
                ReceivedAt = FaxText.FromField(r.szRecvTime), Pages = r.nPages, Opened = r.bIsOpen != 0,
                CurrentNo = r.nCurrentNo, Total = r.nTotalNo
            };
        }

        // Copies the module's array out and gives it back.
        static IReadOnlyList<TOut> ReadList<TRec, TOut>(ref Native.FaxList list, Func<TRec, TOut> convert)
        {
            try
            {
                int size = Marshal.SizeOf(typeof(TRec));
                List<TOut> items = new List<TOut>(Math.Max(list.nCount, 0));
                for (int i = 0; i < list.nCount && list.pArray != IntPtr.Zero; i++)
                    items.Add(convert((TRec)Marshal.PtrToStructure(IntPtr.Add(list.pArray, i * size), typeof(TRec))));
                return items.AsReadOnly();
            }
            finally
            {
                Native.VelomaFreeList(ref list);
            }
        }

        // Pages on while the last item's running number is below the list's total.
        static IEnumerable<T> Pages<T>(Func<int, IReadOnlyList<T>> page, Func<T, int> current, Func<T, int> total)
        {
            for (int index = 1;; index++)
            {
                IReadOnlyList<T> items = page(index);
                foreach (T item in items) yield return item;
                if (items.Count == 0) yield break;
                T last = items[items.Count - 1];
                if (current(last) >= total(last)) yield break;
            }
        }

        // A record the module fills in space of ours.
        static bool TryRecord<T>(Func<IntPtr, int> call, out T record)
        {
            IntPtr space = Marshal.AllocHGlobal(Marshal.SizeOf(typeof(T)));
            try
            {
                record = default(T);
                if (call(space) == 0) return false;
                record = (T)Marshal.PtrToStructure(space, typeof(T));
                return true;
            }
            finally
            {
                Marshal.FreeHGlobal(space);
            }
        }

        static T Record<T>(Func<IntPtr, int> call, string name)
        {
            T r;
            if (!TryRecord(call, out r)) throw RavoFaxException.Last(name);
            return r;
        }
    }

    // Off Windows: the struct RavoFaxWindow the module posts to. Its post
    // function only queues the message, on whatever thread the fax client
    // library calls it; the object and the delegate live as long as the
    // process, since a library thread may still hold the address.
    static class EventWindow
    {
        public struct Posted
        {
            public uint Message;
            public IntPtr Position;
        }

        public static readonly BlockingCollection<Posted> Queue = new BlockingCollection<Posted>();
        static readonly Native.RavoFaxWindowPost s_post = Post;
        static IntPtr s_handle;

        public static IntPtr Handle
        {
            get
            {
                if (s_handle == IntPtr.Zero)
                {
                    s_handle = Marshal.AllocHGlobal(IntPtr.Size);
                    Marshal.WriteIntPtr(s_handle, Marshal.GetFunctionPointerForDelegate(s_post));
                }
                return s_handle;
            }
        }

        static void Post(IntPtr self, uint msg, UIntPtr wParam, IntPtr lParam)
        {
            try
            {
                Queue.Add(new Posted { Message = msg, Position = lParam });
            }
            catch (Exception)
            {
                // Nothing may unwind into the library's thread.
            }
        }

        public static void Clear()
        {
            Posted p;
            while (Queue.TryTake(out p))
            {
            }
        }
    }
}
