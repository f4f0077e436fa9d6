// The serial-port filter driver above a recording port device: everything
// passes down unchanged, the Plug and Play state follows the requests, and
// after a surprise removal event waits are held back.
extern "C" {
#include "filter.h"
// Each test runs a small device stack in a simulated kernel: a bare port device whose requests go
// to PortDispatch, and the filter attached above it. PortDispatch logs a request in g_arrivals and
// completes it before returning, so a test can send a request and at once compare the log, the
// final status, the filter's extension and the simulated clock. The log and g_startStatus are
// globals because a dispatch routine gets no pointer to the fixture, and SetUp resets both.
// TearDown removes the filter device first, then unloads its driver and deletes the port.
NTSTATUS FilterDriverEntry(PDRIVER_OBJECT DriverObject, PUNICODE_STRING RegistryPath);
}

#include <khost/host.hpp>
#include <khost/ntddser.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// What reached the port device below the filter.
struct Arrival {
    UCHAR major;
    UCHAR minor;
    // Control code of a device-control request, 0 for other major functions.
    ULONG code;
    // Simulated clock at arrival; subtracting the time of sending gives how long the filter held
    // the request.
    uint64_t ms;
    bool filterAttached;   // the filter device was still above when it arrived
};

std::vector<Arrival> g_arrivals;
// Result the port gives to IRP_MN_START_DEVICE; other requests ignore it.
NTSTATUS g_startStatus = STATUS_SUCCESS;

NTSTATUS PortDispatch(PDEVICE_OBJECT device, PIRP irp)
{
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    ULONG code = stack->MajorFunction == IRP_MJ_DEVICE_CONTROL ? stack->Parameters.DeviceIoControl.IoControlCode : 0;
    // Logged before completion, because the IRP and its stack location may not be touched after
    // IoCompleteRequest. AttachedDevice has to be sampled here too: later it could not tell
    // whether the filter detached before or after the port saw the request.
    g_arrivals.push_back({stack->MajorFunction, stack->MinorFunction, code, khost::KHost::Current().NowMs(),
                          device->AttachedDevice != nullptr});
    NTSTATUS status = STATUS_SUCCESS;
    if (stack->MajorFunction == IRP_MJ_PNP) {
        switch (stack->MinorFunction) {
        case IRP_MN_START_DEVICE:
            status = g_startStatus;
            break;
        case IRP_MN_REMOVE_DEVICE:
        case IRP_MN_SURPRISE_REMOVAL:
            status = STATUS_SUCCESS;
            break;
        default:
            // Keeping the incoming status lets a test see what the filter put there before passing
            // the request down.
            status = irp->IoStatus.Status;   // what the filter set, or as it came
            break;
        }
    }
    if (stack->MajorFunction == IRP_MJ_POWER) {
        // Has to come before completion, while the power IRP still belongs to this driver.
        PoStartNextPowerIrp(irp);
    }
    irp->IoStatus.Status = status;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

class FilterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_arrivals.clear();
        g_startStatus = STATUS_SUCCESS;
        portDriver = k.CreateDriverObject(u"port");
        for (auto &routine : portDriver->MajorFunction) {
            routine = PortDispatch;
        }
        ASSERT_EQ(IoCreateDevice(portDriver, 0, nullptr, FILE_DEVICE_SERIAL_PORT, FILE_REMOVABLE_MEDIA, FALSE, &port),
                  STATUS_SUCCESS);
        // IoCreateDevice sets DO_DEVICE_INITIALIZING, and the creator clears it once the device is
        // ready. DO_DIRECT_IO stays unset so that the flags test can tell copying from setting all
        // three inherited flags.
        port->Flags = (port->Flags & ~DO_DEVICE_INITIALIZING) | DO_BUFFERED_IO | DO_POWER_PAGABLE;

        driver = k.LoadDriver(FilterDriverEntry, u"vrdh_flt");
        ASSERT_NE(driver, nullptr);
        ASSERT_EQ(k.AddDevice(driver, port), STATUS_SUCCESS);
        // The assertion below fails if AddDevice reported success without attaching a device above
        // the port.
        filter = khost::KHost::TopOfStack(port);
        ASSERT_NE(filter, port);
    }

    void TearDown() override
    {
        // Null when SetUp stopped before finding the filter, so there is nothing to remove.
        if (filter != nullptr) {
            Remove();
        }
        // The filter's device is gone by now, and the port outlives the filter driver that was
        // stacked on it.
        k.UnloadDriver(driver);
        IoDeleteDevice(port);
        k.DeleteDriverObject(portDriver);
        std::string report;
        EXPECT_TRUE(k.Clean(&report)) << report;
    }

    // Valid only until Remove: the extension is freed together with the filter device.
    PFILTER_DEVICE_EXTENSION Ext() const { return (PFILTER_DEVICE_EXTENSION)filter->DeviceExtension; }

    void Remove()
    {
        g_arrivals.clear();
        khost::IrpRef remove = k.Pnp(filter, IRP_MN_REMOVE_DEVICE);
        EXPECT_EQ(remove->status, STATUS_SUCCESS);
        ASSERT_EQ(g_arrivals.size(), 1u);
        // The filter has to send the removal down first and detach afterwards; the opposite order
        // would log false here.
        EXPECT_TRUE(g_arrivals[0].filterAttached) << "the filter left before the port handled the removal";
        EXPECT_EQ(port->AttachedDevice, nullptr);
        // The device was deleted by the removal, so the pointer must not be used again.
        filter = nullptr;
    }

    // PortDispatch completes the wait at once instead of holding it for an event, so any delay
    // measured comes from the filter.
    khost::IrpRef WaitOnMask() { return k.Ioctl(filter, IOCTL_SERIAL_WAIT_ON_MASK, {}, sizeof(ULONG)); }

    khost::KHost k;
    PDRIVER_OBJECT portDriver = nullptr;
    PDEVICE_OBJECT port = nullptr;
    PDRIVER_OBJECT driver = nullptr;
    PDEVICE_OBJECT filter = nullptr;
};

TEST_F(FilterTest, TakesOverThePortsFlagsTypeAndCharacteristics)
{
    EXPECT_EQ(filter->Flags & (DO_BUFFERED_IO | DO_DIRECT_IO | DO_POWER_PAGABLE), DO_BUFFERED_IO | DO_POWER_PAGABLE);
    EXPECT_EQ(filter->Flags & DO_DEVICE_INITIALIZING, 0u);
    EXPECT_EQ(filter->DeviceType, (DEVICE_TYPE)FILE_DEVICE_SERIAL_PORT);
    EXPECT_EQ(filter->Characteristics & FILE_REMOVABLE_MEDIA, (ULONG)FILE_REMOVABLE_MEDIA);
    // SetUp creates the port with FILE_REMOVABLE_MEDIA alone, so this bit checks more than plain
    // inheritance.
    EXPECT_EQ(filter->Characteristics & FILE_DEVICE_SECURE_OPEN, (ULONG)FILE_DEVICE_SECURE_OPEN);
    EXPECT_EQ(Ext()->PnpState, (ULONG)FILTER_STATE_NOT_STARTED);
}

TEST_F(FilterTest, EveryRequestPassesDownAtOnce)
{
    uint64_t start = k.NowMs();
    // A braced list is evaluated left to right, so arrival i belongs to call i. The device was not
    // started, which shows that forwarding does not depend on the Plug and Play state.
    std::vector<khost::IrpRef> calls = {
        k.Create(filter),
        k.Write(filter, {1, 2, 3}),
        k.Read(filter, 4),
        WaitOnMask(),
        k.Ioctl(filter, IOCTL_SERIAL_GET_MODEMSTATUS, {}, sizeof(ULONG)),
        k.Ioctl(filter, IOCTL_SERIAL_SET_BAUD_RATE, std::vector<uint8_t>(4, 0)),
        k.Send(filter, IRP_MJ_FLUSH_BUFFERS, 0),
        k.Cleanup(filter),
        k.Close(filter),
    };
    for (const khost::IrpRef &call : calls) {
        EXPECT_TRUE(call->done);
        EXPECT_EQ(call->status, STATUS_SUCCESS);
    }
    ASSERT_EQ(g_arrivals.size(), calls.size());
    for (size_t i = 0; i < calls.size(); i++) {
        EXPECT_EQ(g_arrivals[i].major, calls[i]->major) << i;
    }
    // Index 3 is the WaitOnMask call, the one request the filter may delay in another state.
    EXPECT_EQ(g_arrivals[3].code, (ULONG)IOCTL_SERIAL_WAIT_ON_MASK);
    // The simulated clock did not move, so none of the nine requests was held back.
    EXPECT_EQ(k.NowMs(), start);

    POWER_STATE d0;
    d0.DeviceState = PowerDeviceD0;
    EXPECT_EQ(k.Power(filter, IRP_MN_SET_POWER, DevicePowerState, d0)->status, STATUS_SUCCESS);
    // The nine earlier arrivals are still in the log, so the power request is the last entry.
    EXPECT_EQ(g_arrivals.back().major, IRP_MJ_POWER);
}

TEST_F(FilterTest, EventWaitsAreHeldBackAfterSurpriseRemoval)
{
    ASSERT_EQ(k.Pnp(filter, IRP_MN_START_DEVICE)->status, STATUS_SUCCESS);
    ASSERT_EQ(k.Pnp(filter, IRP_MN_SURPRISE_REMOVAL)->status, STATUS_SUCCESS);
    EXPECT_EQ(Ext()->SurpriseRemoved, 1);
    EXPECT_EQ(Ext()->PnpState, (ULONG)FILTER_STATE_SURPRISE_REMOVE_PENDING);

    // The second round shows that the delay applies to later waits too, not just to the first
    // after the removal.
    for (int i = 0; i < 2; i++) {
        g_arrivals.clear();
        uint64_t sent = k.NowMs();
        khost::IrpRef wait = WaitOnMask();
        EXPECT_TRUE(wait->done);
        ASSERT_EQ(g_arrivals.size(), 1u);
        // 3,000,000 units of 100 ns are 300 ms; a later arrival is accepted, an earlier one is
        // not.
        EXPECT_GE(g_arrivals[0].ms - sent, 300u);
    }

    // Reads, writes and other control requests are not held back.
    g_arrivals.clear();
    uint64_t sent = k.NowMs();
    k.Read(filter, 1);
    k.Write(filter, {1});
    k.Ioctl(filter, IOCTL_SERIAL_GET_WAIT_MASK, {}, sizeof(ULONG));
    ASSERT_EQ(g_arrivals.size(), 3u);
    // The clock cannot run backwards, so if the third arrival still carries the time of sending,
    // the first two were not delayed either.
    EXPECT_EQ(g_arrivals[2].ms, sent);

    // Above passive level a wait cannot be delayed: it passes at once.
    g_arrivals.clear();
    // One stack location for each device from the filter down. A new IRP has no current location
    // yet, so the request is written into the next one, which IoCallDriver makes current for the
    // filter.
    PIRP irp = IoAllocateIrp(filter->StackSize, FALSE);
    PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
    next->MajorFunction = IRP_MJ_DEVICE_CONTROL;
    next->Parameters.DeviceIoControl.IoControlCode = IOCTL_SERIAL_WAIT_ON_MASK;
    // STATUS_MORE_PROCESSING_REQUIRED stops completion at this routine, so the IRP stays with the
    // test and can be freed below.
    IoSetCompletionRoutine(irp, [](PDEVICE_OBJECT, PIRP, PVOID) -> NTSTATUS { return STATUS_MORE_PROCESSING_REQUIRED; },
                           nullptr, TRUE, TRUE, TRUE);
    // Blocking is forbidden at dispatch level, so the filter has to skip its delay here.
    k.AtDispatch([&] { IoCallDriver(filter, irp); });
    ASSERT_EQ(g_arrivals.size(), 1u);
    // The sending time from the reads and writes above still applies, since nothing has moved the
    // clock since.
    EXPECT_EQ(g_arrivals[0].ms, sent);
    IoFreeIrp(irp);
}

TEST_F(FilterTest, PlugAndPlayStates)
{
    struct Step {
        UCHAR minor;
        ULONG state;
        ULONG previous;
    };
    // The rows form one sequence, each starting from the state the row before left. A query from
    // STARTED gives STOP_PENDING with STARTED as previous; the cancel copies that back, so both
    // fields read STARTED. The last row leaves a removal pending, which TearDown then completes.
    const Step steps[] = {
        {IRP_MN_START_DEVICE, FILTER_STATE_STARTED, FILTER_STATE_NOT_STARTED},
        {IRP_MN_QUERY_STOP_DEVICE, FILTER_STATE_STOP_PENDING, FILTER_STATE_STARTED},
        {IRP_MN_CANCEL_STOP_DEVICE, FILTER_STATE_STARTED, FILTER_STATE_STARTED},
        {IRP_MN_CANCEL_STOP_DEVICE, FILTER_STATE_STARTED, FILTER_STATE_STARTED},   // not pending: unchanged
        {IRP_MN_QUERY_STOP_DEVICE, FILTER_STATE_STOP_PENDING, FILTER_STATE_STARTED},
        {IRP_MN_STOP_DEVICE, FILTER_STATE_STOPPED, FILTER_STATE_STOP_PENDING},
        {IRP_MN_START_DEVICE, FILTER_STATE_STARTED, FILTER_STATE_STOPPED},
        {IRP_MN_QUERY_REMOVE_DEVICE, FILTER_STATE_REMOVE_PENDING, FILTER_STATE_STARTED},
        {IRP_MN_CANCEL_REMOVE_DEVICE, FILTER_STATE_STARTED, FILTER_STATE_STARTED},
        {IRP_MN_CANCEL_REMOVE_DEVICE, FILTER_STATE_STARTED, FILTER_STATE_STARTED},  // not pending: unchanged
        {IRP_MN_QUERY_REMOVE_DEVICE, FILTER_STATE_REMOVE_PENDING, FILTER_STATE_STARTED},
    };
    for (const Step &step : steps) {
        g_arrivals.clear();
        khost::IrpRef call = k.Pnp(filter, step.minor);
        // The cast prints the minor code as a number; a UCHAR would print as a character.
        EXPECT_EQ(call->status, STATUS_SUCCESS) << (int)step.minor;
        EXPECT_EQ(g_arrivals.size(), 1u) << "passed down";
        EXPECT_EQ(Ext()->PnpState, step.state) << (int)step.minor;
        EXPECT_EQ(Ext()->PreviousPnpState, step.previous) << (int)step.minor;
    }
    EXPECT_EQ(Ext()->SurpriseRemoved, 0);
}

TEST_F(FilterTest, StartThatFailsBelowLeavesTheStateAlone)
{
    g_startStatus = STATUS_UNSUCCESSFUL;
    EXPECT_EQ(k.Pnp(filter, IRP_MN_START_DEVICE)->status, STATUS_UNSUCCESSFUL);
    // The filter may record STARTED only after the port's result is known, not when it passes the
    // request down.
    EXPECT_EQ(Ext()->PnpState, (ULONG)FILTER_STATE_NOT_STARTED);
}

TEST_F(FilterTest, UsageNotificationFollowsThePagingOfTheDevicesAround)
{
    // Nothing above the filter: it becomes power-pageable; the port below is
    // power-pageable too, so it stays so.
    filter->Flags &= ~DO_POWER_PAGABLE;
    // The port returns the status it received, so this also shows that the filter does not turn an
    // unhandled request into a success.
    EXPECT_EQ(k.Pnp(filter, IRP_MN_DEVICE_USAGE_NOTIFICATION)->status, STATUS_NOT_SUPPORTED);
    EXPECT_NE(filter->Flags & DO_POWER_PAGABLE, 0u);

    // A port that is not power-pageable takes the flag off again afterwards.
    port->Flags &= ~DO_POWER_PAGABLE;
    // The first notification left the flag set on the filter, so its absence below is the work of
    // this second one.
    k.Pnp(filter, IRP_MN_DEVICE_USAGE_NOTIFICATION);
    EXPECT_EQ(filter->Flags & DO_POWER_PAGABLE, 0u);
}

}  // namespace
